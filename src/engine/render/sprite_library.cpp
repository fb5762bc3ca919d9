/*
 * Turns JSON texts into Sprite assets. Both entry points parse their input into a list of sources
 * and hand it over whole; loading then gathers the palettes, indexes the recipes by name, and
 * builds each sprite by applying its chain of bases, root first, onto one recipe. Problems are
 * appended to the caller's error list and loading goes on, so a bad recipe costs only that sprite
 * and those extending it. A static initialiser registers the folder loader with Assets.
 */
#include "engine/render/sprite_library.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/core/asset.h"
#include "engine/platform/json_util.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

// One parsed file. LoadSources keeps pointers into `json`, so the list of sources must stay put
// until it returns.
struct Source {
    std::string file;
    Json json;
};

// Applies one JSON object on top of whatever the recipe already holds: a key that is absent leaves
// the inherited value alone. The palette and the error list are held by reference and must outlive
// the reader.
class RecipeReader {
  public:
    RecipeReader(const std::map<std::string, Color>& palette, std::vector<std::string>& errors)
        : palette_(palette), errors_(errors) {}

    // Returns false when this call added an error. `out` may then be partly filled, and the caller
    // has to discard it.
    bool Read(const std::string& file, const std::string& pointer, const Json& j,
              SpriteRecipe& out) {
        file_ = file;
        // The list may already hold problems of other sprites, so success is judged by growth, not
        // by emptiness.
        size_t before = errors_.size();
        if (!j.is_object()) {
            Error(pointer, "expected a sprite recipe object, got " + JsonTypeName(j));
            return false;
        }
        for (auto& [key, value] : j.items()) {
            std::string at = pointer + "/" + key;
            // LoadSources has already followed this key; it is skipped here so that it isn't
            // reported as unknown.
            if (key == "extends") continue;
            if (key == "pivot")
                ReadVec2(at, value, out.pivot);
            else if (key == "pixelsPerUnit")
                ReadPositive(at, value, out.pixelsPerUnit);
            else if (key == "softness")
                ReadNumber(at, value, out.softness);
            else if (key == "border")
                ReadNumber(at, value, out.border);
            else if (key == "tile") {
                if (value.is_boolean())
                    out.tile = value.get<bool>();
                else
                    Error(at, "expected true or false, got " + JsonTypeName(value));
            } else if (key == "marks") {
                if (!value.is_array()) {
                    Error(at, "expected a list of marks, got " + JsonTypeName(value));
                    continue;
                }
                // A list of marks replaces the inherited one instead of adding to it, so an empty
                // list removes the marks of the base.
                out.marks.clear();
                for (size_t i = 0; i < value.size(); ++i) {
                    SpriteShapeRecipe m;
                    // Mark sizes are fractions of the body's box; the struct's default of 1 x 1
                    // would make a mark without a size cover the whole body.
                    m.size = {0.2f, 0.2f};
                    std::string mat = at + "/" + std::to_string(i);
                    if (!value[i].is_object()) {
                        Error(mat, "expected a mark object, got " + JsonTypeName(value[i]));
                        continue;
                    }
                    for (auto& [mk, mv] : value[i].items())
                        ReadShapeKey(mat + "/" + mk, mk, mv, m, true);
                    out.marks.push_back(std::move(m));
                }
            } else {
                ReadShapeKey(at, key, value, out.body, false);
            }
        }
        // These checks see the merged recipe: a sprite may say only "polygon" if its base brings
        // the points. They also run for each base in turn, so a base has to be complete by itself.
        if (out.body.shape == SpriteShape::Polygon && out.body.points.size() < 3)
            Error(pointer + "/points", "a polygon needs at least 3 points");
        if (out.body.size.x <= 0 || out.body.size.y <= 0)
            Error(pointer + "/size", "expected a size above 0");
        return errors_.size() == before;
    }

  private:
    void Error(const std::string& pointer, const std::string& what) {
        errors_.push_back(file_ + ": " + pointer + ": " + what);
    }

    // Handles the keys that bodies and marks share. `mark` also admits center, rotation and clip,
    // which on a body are reported as unknown keys.
    void ReadShapeKey(const std::string& at, const std::string& key, const Json& v,
                      SpriteShapeRecipe& s, bool mark) {
        if (key == "shape") {
            static const std::pair<const char*, SpriteShape> kShapes[] = {
                {"rectangle", SpriteShape::Rectangle},
                {"roundedRectangle", SpriteShape::RoundedRectangle},
                {"circle", SpriteShape::Circle},
                {"capsule", SpriteShape::Capsule},
                {"polygon", SpriteShape::Polygon}};
            if (v.is_string())
                for (auto& [name, shape] : kShapes)
                    if (v.get<std::string>() == name) {
                        s.shape = shape;
                        return;
                    }
            // A match has returned above, so this is reached by unknown names and by values that
            // aren't strings.
            Error(at,
                  "expected one of rectangle, roundedRectangle, circle, capsule, polygon, got " +
                      v.dump());
        } else if (key == "size") {
            ReadVec2(at, v, s.size);
        } else if (key == "fill" || key == "color") {
            ReadColor(at, v, s.fill);
        } else if (key == "outline") {
            ReadColor(at, v, s.outline);
            // A colour alone would leave the outline at width 0 and so invisible. A width that is
            // already positive is kept, so an outlineWidth of 0.05 holds whether it is written
            // before or after the outline.
            if (s.outlineWidth <= 0) s.outlineWidth = 0.02f;
        } else if (key == "outlineWidth") {
            ReadNumber(at, v, s.outlineWidth);
        } else if (key == "cornerRadius") {
            ReadNumber(at, v, s.cornerRadius);
        } else if (key == "points") {
            // As with marks, the new list replaces the inherited points.
            s.points.clear();
            if (!v.is_array())
                return Error(at, "expected a list of [x, y] points, got " + JsonTypeName(v));
            for (size_t i = 0; i < v.size(); ++i) {
                Vec2 p;
                // A bad point is reported and left out, and the loop goes on so that one load
                // shows every bad point.
                if (ReadVec2(at + "/" + std::to_string(i), v[i], p)) s.points.push_back(p);
            }
        } else if (key == "gradient") {
            if (!v.is_object())
                return Error(at, "expected {\"to\": colour, \"direction\": \"vertical\"}, got " +
                                     JsonTypeName(v));
            // The keys below are merged into an inherited gradient: without "direction" the base's
            // direction stays.
            s.gradient.enabled = true;
            for (auto& [gk, gv] : v.items()) {
                if (gk == "to")
                    ReadColor(at + "/to", gv, s.gradient.to);
                else if (gk == "direction") {
                    if (gv == "vertical")
                        s.gradient.horizontal = false;
                    else if (gv == "horizontal")
                        s.gradient.horizontal = true;
                    else
                        Error(at + "/direction",
                              "expected \"vertical\" or \"horizontal\", got " + gv.dump());
                } else
                    Error(at + "/" + gk, "unknown gradient key (expected to, direction)");
            }
            // The colour must stand in this very object; one inherited from a base doesn't count.
            if (!v.contains("to")) Error(at, "a gradient needs \"to\"");
        } else if (mark && key == "center") {
            ReadVec2(at, v, s.center);
        } else if (mark && key == "rotation") {
            ReadNumber(at, v, s.rotation);
        } else if (mark && key == "clip") {
            if (v.is_boolean())
                s.clip = v.get<bool>();
            else
                Error(at, "expected true or false, got " + JsonTypeName(v));
        } else {
            Error(at, mark ? "unknown mark key (expected shape, center, size, rotation, fill, "
                             "outline, outlineWidth, "
                             "cornerRadius, points, gradient, clip)"
                           : "unknown sprite key (expected extends, shape, size, pivot, "
                             "pixelsPerUnit, fill, outline, "
                             "outlineWidth, cornerRadius, points, gradient, softness, border, "
                             "tile, marks)");
        }
    }
    // Writes `out` only on success, so after an error it keeps its default or inherited value. The
    // result lets the points loop skip a bad entry.
    bool ReadVec2(const std::string& at, const Json& v, Vec2& out) {
        if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number()) {
            out = {v[0].get<float>(), v[1].get<float>()};
            return true;
        }
        Error(at, "expected [x, y], got " + v.dump());
        return false;
    }
    void ReadNumber(const std::string& at, const Json& v, float& out) {
        if (v.is_number())
            out = v.get<float>();
        else
            Error(at, "expected a number, got " + JsonTypeName(v));
    }
    // Zero is refused as well as negative numbers, unlike in ReadNumber, which takes any number.
    void ReadPositive(const std::string& at, const Json& v, float& out) {
        if (v.is_number() && v.get<float>() > 0)
            out = v.get<float>();
        else
            Error(at, "expected a number above 0, got " + v.dump());
    }
    // Accepts "@name" from the palette, any text ParseColor understands, or a list of three or
    // four numbers. List components are taken as written, without clamping.
    void ReadColor(const std::string& at, const Json& v, Color& out) {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if (!s.empty() && s[0] == '@') {
                auto it = palette_.find(s.substr(1));
                if (it != palette_.end()) {
                    out = it->second;
                    return;
                }
                // Returns here so that a missing palette name gets its own message instead of the
                // general one below.
                return Error(at, "no palette colour '" + s.substr(1) + "'");
            }
            if (ParseColor(s.c_str(), out)) return;
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            // Alpha starts at 1, so [1, 0.5, 0] becomes the opaque (1, 0.5, 0, 1).
            float f[4] = {1, 1, 1, 1};
            bool ok = true;
            for (size_t i = 0; i < v.size(); ++i) {
                if (!v[i].is_number())
                    ok = false;
                else
                    f[i] = v[i].get<float>();
            }
            if (ok) {
                out = {f[0], f[1], f[2], f[3]};
                return;
            }
        }
        Error(at,
              "expected a colour (\"#rrggbb\", \"#rrggbbaa\", a name, \"@palette\" or [r, g, b, "
              "a]), got " +
                  v.dump());
    }

    const std::map<std::string, Color>& palette_;
    std::vector<std::string>& errors_;
    std::string file_;
};

// Builds and adds the sprites of all sources and returns how many were added. Palette names and
// bases are looked up only among the sources of this call, so files that refer to each other must
// be loaded together.
int LoadSources(const std::vector<Source>& sources, std::vector<std::string>& errors) {
    // Palette first: any file may use any file's colours.
    std::map<std::string, Color> palette;
    for (const Source& s : sources) {
        if (!s.json.is_object()) {
            errors.push_back(s.file + ": expected an object of sprite recipes by name, got " +
                             JsonTypeName(s.json));
            // Reported once here; the recipe pass below skips such a file silently.
            continue;
        }
        if (!s.json.contains("palette")) continue;
        const Json& p = s.json["palette"];
        if (!p.is_object()) {
            errors.push_back(s.file + ": /palette: expected an object of colours by name");
            continue;
        }
        for (auto& [name, value] : p.items()) {
            Color c;
            // Palette entries must be strings; the list form that recipes accept is refused. When
            // two files define the same name, the later colour wins.
            if (value.is_string() && ParseColor(value.get<std::string>().c_str(), c))
                palette[name] = c;
            else
                errors.push_back(s.file + ": /palette/" + name +
                                 ": expected a colour \"#rrggbb\", got " + value.dump());
        }
    }
    // Every recipe by name, so "extends" may name a sprite of any file.
    struct Entry {
        const Source* source;
        const Json* json;
    };
    std::map<std::string, Entry> entries;
    // The map sorts by name; this list keeps the order of the texts, in which the sprites are then
    // built and added.
    std::vector<std::string> order;
    for (const Source& s : sources) {
        if (!s.json.is_object()) continue;
        for (auto& [name, value] : s.json.items()) {
            if (name == "palette") continue;
            // The first definition stays and later ones are reported and dropped, the opposite of
            // palette colours.
            if (entries.count(name)) {
                errors.push_back(s.file + ": /" + name +
                                 ": a sprite of this name is already defined in " +
                                 entries[name].source->file);
                continue;
            }
            entries[name] = {&s, &value};
            order.push_back(name);
        }
    }
    int added = 0;
    for (const std::string& name : order) {
        // The chain of bases, the root first.
        std::vector<std::string> chain{name};
        std::set<std::string> seen{name};
        bool broken = false;
        // Each round either leaves the loop or adds a name not seen before, so it ends after at
        // most as many rounds as there are entries.
        while (true) {
            const Entry& e = entries[chain.back()];
            // A recipe that isn't an object ends the chain without being marked broken; Read
            // reports it below.
            if (!e.json->is_object() || !e.json->contains("extends")) break;
            const Json& ext = (*e.json)["extends"];
            std::string at = e.source->file + ": /" + chain.back() + "/extends";
            if (!ext.is_string()) {
                errors.push_back(at + ": expected the name of another sprite, got " + ext.dump());
                broken = true;
                break;
            }
            std::string base = ext.get<std::string>();
            if (!entries.count(base)) {
                errors.push_back(at + ": no sprite named '" + base + "'");
                broken = true;
                break;
            }
            // With A extending B and B extending A, the chain from A is A, B, and the next base A
            // is already seen. A sprite that extends itself is caught in the first round.
            if (seen.count(base)) {
                errors.push_back(at + ": '" + base + "' extends itself through a cycle");
                broken = true;
                break;
            }
            seen.insert(base);
            chain.push_back(base);
        }
        if (broken) continue;
        SpriteRecipe recipe;
        bool ok = true;
        // Only report problems of the sprite's own text (its bases report theirs).
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Entry& e = entries[*it];
            std::vector<std::string> local;
            // Messages about a base go to a throwaway list, but its result still counts: a faulty
            // base also rejects this sprite.
            RecipeReader r(palette, *it == name ? errors : local);
            if (!r.Read(e.source->file, "/" + *it, *e.json, recipe)) ok = false;
        }
        if (!ok) continue;
        Assets::Add(Sprite::kAssetKind, std::make_unique<Sprite>(name, std::move(recipe)));
        ++added;
    }
    return added;
}

}  // namespace

// Loads recipes from memory. The first string of each pair only labels the messages; a text that
// doesn't parse is left out and the others still load.
int SpriteLibrary::LoadTexts(const std::vector<std::pair<std::string, std::string>>& files,
                             std::vector<std::string>& errors) {
    std::vector<Source> sources;
    for (auto& [file, text] : files) {
        Source s{file, {}};
        if (ParseJsonText(file, text, s.json, errors)) sources.push_back(std::move(s));
    }
    return LoadSources(sources, errors);
}

// Reads the "sprites" folder below `contentFolder` and loads its files as one set.
int SpriteLibrary::LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors) {
    std::vector<Source> sources;
    for (auto& [file, json] : LoadJsonFolder(contentFolder + "/sprites", errors))
        sources.push_back(Source{file, std::move(json)});
    return LoadSources(sources, errors);
}

namespace {
// Exists for its initialiser, which runs before the variable could be used and makes the kind
// known to Assets. The count from LoadFolder is dropped there, so problems reach the caller only
// through `errors`.
const bool gRegistered = [] {
    Assets::RegisterKind(Sprite::kAssetKind,
                         [](const std::string& folder, std::vector<std::string>& errors) {
                             SpriteLibrary::LoadFolder(folder, errors);
                         });
    return true;
}();
}  // namespace

}  // namespace engine
