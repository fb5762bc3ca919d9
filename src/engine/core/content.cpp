/*
 * Turns JSON definitions of templates and scenes into objects of the world and collects the
 * problems it finds as lines of text. LoadTemplate and BuildScene parse a text and hand it to a
 * Builder, which works in two passes: first it makes objects and components, then it runs a
 * JsonReader over the fields of each queued component, since references need the objects to exist.
 * Both passes may load further templates, so LoadTemplate can be entered again while it runs; the
 * map of built templates and the set of those in progress keep that recursion finite. Templates
 * stay cached until Clear or a new text replaces them.
 */
#include "engine/core/content.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/event.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/platform/file_io.h"
#include "engine/platform/json_util.h"
#include "engine/platform/log.h"

namespace engine {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Template objects are marked by the loader only (GameObject keeps the flag private).
class ContentBuilder {
  public:
    // Marks this one object and leaves its children alone; MarkTree covers a whole tree. The
    // active state is written directly and not through SetActive.
    static void MarkTemplate(GameObject* o) {
        o->isTemplate_ = true;
        o->activeInHierarchy_ = false;
    }
};

// ----------------------------------------------------------------------------------------------
// Reading field values from JSON.

namespace {

// Where a path with a leading "/" is looked up. One of the two members is set: a template load
// passes its root, a scene passes its list of roots.
struct Scope {
    GameObject* root = nullptr;  // template root or nested template root
    const std::vector<GameObject*>* roots =
        nullptr;  // scene roots (first path segment = root name)
};

// Reads one component's JSON into its fields. The component names its fields through the Visit
// calls, and a stack of frames, one per open list or record, tells where in the JSON a name
// belongs. A field that the JSON leaves out keeps the value it had, which lets a definition
// override just part of a copied template.
class JsonReader final : public FieldVisitor {
  public:
    JsonReader(Content& content, const std::string& file, const std::string& pointer,
               const Json& node, std::vector<Scope> scopes, std::vector<std::string>& errors)
        : content_(content), file_(file), scopes_(std::move(scopes)), errors_(errors) {
        // The frame points into the caller's document, which therefore has to outlive the reader.
        frames_.push_back(Frame{&node, pointer, false, 0, {}, {}});
    }

    // Belongs after the component has visited its fields: only then is the set of consumed keys
    // complete, so that a key left over is one no field asked for.
    void Finish(const char* what) { CheckUnconsumed(frames_.back(), what); }

    void Visit(const char* name, bool& v) override {
        if (const Json* j = Get(name)) {
            if (j->is_boolean())
                v = j->get<bool>();
            else
                Mismatch(name, "true or false", *j);
        }
    }
    void Visit(const char* name, int& v) override {
        if (const Json* j = Get(name)) {
            // Whole numbers in int's range only (2.0 counts; 2.5 and 5e9 do not).
            double d = j->is_number() ? j->get<double>() : 0.5;
            // A value that is no number left d at 0.5, which fails the whole-number test below and
            // ends in the mismatch. Booleans are taken first and become 1 or 0.
            if (j->is_boolean())
                v = j->get<bool>() ? 1 : 0;
            else if (d == std::trunc(d) && d >= std::numeric_limits<int>::min() &&
                     d <= std::numeric_limits<int>::max())
                v = static_cast<int>(d);
            else
                Mismatch(name, "a whole number", *j);
        }
    }
    void Visit(const char* name, float& v) override {
        if (const Json* j = Get(name)) {
            // A number beyond a float's range would be read as infinity.
            if (!j->is_number())
                Mismatch(name, "a number", *j);
            else if (std::fabs(j->get<double>()) > std::numeric_limits<float>::max()) {
                Mismatch(name, "a number of at most 3.4e38 either way", *j);
                // Remembers which line was just written, so that CheckRange can replace it with
                // one that names the field's own limits.
                overflowed_ = {name, errors_.size() - 1};
            } else
                v = j->get<float>();
        }
    }
    // Relies on the field having been visited before, since it consults the mismatches noted then.
    // It looks at the JSON value again, not at the variable, and a value out of range is reported
    // but not clamped.
    void CheckRange(const char* name, Range range) override {
        const Frame& f = frames_.back();
        // List elements have no name to look up, so a range applies to a named field of a
        // component or record.
        if (!name || f.array || !f.node || !f.node->is_object()) return;
        auto it = f.node->find(name);
        if (it == f.node->end()) return;
        if (f.mismatched.count(name)) {
            // A number too big for a float: its field's range says more than the float's.
            const bool overflowed = overflowed_.first == name &&
                                    overflowed_.second + 1 == errors_.size() && it->is_number();
            // The stored line is used at most once. For 1e39 in a field limited to 0..1, the
            // general line is dropped and the check below writes "1e+39 is out of range: expected
            // 0 to 1". If the range itself admits the number, the general line stays.
            overflowed_ = {};
            if (!overflowed) return;
            const double d = it->get<double>();
            if (d >= range.min && d <= range.max) return;
            errors_.pop_back();
        }
        // Handles a single number, so that vectors and lists are checked entry by entry: [0.5, 3]
        // under a range of 0 to 1 gives one line, whose pointer ends in "/1".
        auto check = [&](const Json& j, const std::string& pointer) {
            if (!j.is_number()) return;  // reported as a mismatch already
            const double d = j.get<double>();
            if (d >= range.min && d <= range.max) return;
            Error(pointer, Number(d) + " is out of range: expected " + Number(range.min) + " to " +
                               Number(range.max));
        };
        if (it->is_array()) {
            for (size_t i = 0; i < it->size(); ++i)
                check((*it)[i], Pointer(name) + "/" + std::to_string(i));
        } else if (it->is_object()) {  // {"x": 1, "y": 2}
            for (auto& [key, value] : it->items()) check(value, Pointer(name) + "/" + key);
        } else {
            check(*it, Pointer(name));
        }
    }
    void Visit(const char* name, std::string& v) override {
        if (const Json* j = Get(name)) {
            if (j->is_string())
                v = j->get<std::string>();
            else if (j->is_null())
                v.clear();
            else
                Mismatch(name, "a string", *j);
        }
    }
    void Visit(const char* name, Vec2& v) override {
        if (const Json* j = Get(name)) {
            // There is room for three numbers, so [x, y, z] is accepted for a 2D field and its z
            // is dropped.
            float f[3];
            int n = Numbers(*j, f, 3);
            if (n >= 2)
                v = {f[0], f[1]};
            else
                Mismatch(name, "[x, y]", *j);
        }
    }
    void Visit(const char* name, Vec3& v) override {
        if (const Json* j = Get(name)) {
            float f[3] = {0, 0, 0};
            int n = Numbers(*j, f, 3);
            // With two numbers z becomes 0 here, whereas the position or scale of an object
            // definition keeps its current z.
            if (n >= 2)
                v = {f[0], f[1], n == 3 ? f[2] : 0.0f};
            else
                Mismatch(name, "[x, y, z]", *j);
        }
    }
    void Visit(const char* name, Color& v) override {
        if (const Json* j = Get(name)) {
            if (!ReadColor(*j, v))
                Mismatch(name, "a colour (\"#rrggbb\", a name or [r, g, b, a])", *j);
        }
    }
    void Visit(const char* name, AnimationCurve& v) override {
        const Json* j = Get(name);
        if (!j) return;
        if (j->is_number()) {
            v = AnimationCurve::Constant(j->get<float>());
            return;
        }
        // The keys may be the value itself or sit in an object under "keys". An object without
        // that entry stands for itself here and is refused by the array test.
        const Json* keys = j->is_object() && j->contains("keys") ? &(*j)["keys"] : j;
        if (!keys->is_array()) return Mismatch(name, "a curve ([[time, value], ...])", *j);
        std::vector<CurveKey> out;
        for (const Json& k : *keys) {
            float f[4];
            int n = Numbers(k, f, 4);
            if (n != 2 && n != 4)
                return Mismatch(name, "curve keys [time, value] or [time, value, in, out]", k);
            CurveKey key{f[0], f[1]};
            // [0, 1] leaves the tangents as a new key has them; [0, 1, 2, 2] sets both by hand and
            // turns the automatic ones off. Three numbers were refused above, because tangents
            // come in pairs.
            if (n == 4) {
                key.inTangent = f[2];
                key.outTangent = f[3];
                key.autoTangents = false;
            }
            out.push_back(key);
        }
        // Set only after all keys were read, so one bad key leaves the previous curve whole.
        v.SetKeys(std::move(out));
    }
    void Visit(const char* name, Gradient& v) override {
        const Json* j = Get(name);
        if (!j) return;
        std::vector<GradientColorKey> colors;
        std::vector<GradientAlphaKey> alphas;
        Color single;
        // An array is left to the key list even when it could pass for a colour: [1, 0, 0, 1] goes
        // on to the loop below and is refused there, because its first entry is no [time, colour]
        // pair.
        if (ReadColor(*j, single) && !j->is_array()) {
            v = Gradient({{0, single}}, {{0, single.a}});
            return;
        }
        const Json* colorKeys =
            j->is_object() ? (j->contains("colors") ? &(*j)["colors"] : nullptr) : j;
        // An object may give "alphas" without "colors"; the list of colour keys then stays empty.
        if (colorKeys) {
            if (!colorKeys->is_array())
                return Mismatch(name, "a gradient ([[time, colour], ...])", *j);
            for (const Json& k : *colorKeys) {
                Color c;
                if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !ReadColor(k[1], c))
                    return Mismatch(name, "gradient keys [time, colour]", k);
                colors.push_back({k[0].get<float>(), c});
                // In the plain list form each colour also supplies an alpha key at its own time.
                // In the object form alpha keys come from "alphas", and none is made from a
                // colour.
                if (j->is_array()) alphas.push_back({k[0].get<float>(), c.a});
            }
        }
        if (j->is_object() && j->contains("alphas")) {
            for (const Json& k : (*j)["alphas"]) {
                float f[2];
                if (Numbers(k, f, 2) != 2) return Mismatch(name, "alpha keys [time, alpha]", k);
                alphas.push_back({f[0], f[1]});
            }
        }
        v = Gradient(std::move(colors), std::move(alphas));
    }
    void Visit(const char* name, Event& v) override {
        const Json* j = Get(name);
        if (!j) return;
        if (!j->is_array())
            return Mismatch(name, "a list of {\"target\", \"method\"} bindings", *j);
        // The list replaces the bindings a template brought along instead of adding to them. An
        // entry without a method or a target that can be found is reported and left out, and the
        // entries after it are still read.
        v.bindings().clear();
        for (size_t i = 0; i < j->size(); ++i) {
            const Json& b = (*j)[i];
            std::string where = Pointer(name) + "/" + std::to_string(i);
            if (!b.is_object() || !b.contains("method") || !b["method"].is_string()) {
                Error(where, "expected {\"target\": \"/path\", \"method\": \"Name\"}");
                continue;
            }
            EventBinding eb;
            eb.method = b["method"].get<std::string>();
            if (b.contains("component") && b["component"].is_string())
                eb.component = b["component"].get<std::string>();
            std::string target = b.contains("target") && b["target"].is_string()
                                     ? b["target"].get<std::string>()
                                     : "";
            GameObject* t = target.empty() ? nullptr : ResolvePath(target, where);
            if (!t) {
                if (target.empty()) Error(where, "a binding needs a \"target\"");
                continue;
            }
            eb.target = t->handle();
            if (b.contains("dynamic") && b["dynamic"].is_boolean())
                eb.dynamicArg = b["dynamic"].get<bool>();
            // "arg" wins over the other two forms, even when its value then proves unusable.
            // Booleans travel as the numbers 1 and 0, which ArgAs turns back into true and false
            // for a bool parameter.
            if (b.contains("arg")) {
                const Json& a = b["arg"];
                if (a.is_number())
                    eb.arg = Arg::Number(a.get<float>());
                else if (a.is_boolean())
                    eb.arg = Arg::Number(a.get<bool>() ? 1.0f : 0.0f);
                else if (a.is_string())
                    eb.arg = Arg::String(a.get<std::string>());
                else
                    Error(where + "/arg", "expected a number or a string");
            } else if (b.contains("argObject") && b["argObject"].is_string()) {
                eb.arg = Arg::Object(
                    ResolveAny(b["argObject"].get<std::string>(), where + "/argObject"));
            } else if (b.contains("argAsset") && b["argAsset"].is_object()) {
                const Json& a = b["argAsset"];
                auto text = [&a](const char* key) {
                    auto it = a.find(key);
                    return it != a.end() && it->is_string() ? it->get<std::string>()
                                                            : std::string();
                };
                std::string kind = text("kind"), aname = text("name");
                const Asset* asset = Assets::Find(kind, aname);
                if (!asset) Error(where + "/argAsset", "unknown " + kind + " '" + aname + "'");
                eb.arg = Arg::FromAsset(asset);
            }
            const ComponentClass* cls =
                eb.component.empty() ? nullptr : ComponentRegistry::Find(eb.component);
            if (!eb.component.empty() && !cls)
                Error(where, "unknown component type '" + eb.component + "'");
            v.bindings().push_back(std::move(eb));
        }
    }
    void VisitRef(const char* name, Handle& h, const RefType& type) override {
        const Json* j = Get(name);
        if (!j) return;
        // Both null and "" clear the reference, so a definition can drop one that its template
        // set.
        if (j->is_null() || (j->is_string() && j->get<std::string>().empty())) {
            h = Handle{};
            return;
        }
        if (!j->is_string())
            return Mismatch(name, "a path (\"/Child\") or a template (\"Items/M686\")", *j);
        std::string path = j->get<std::string>();
        GameObject* o = ResolveAny(path, Pointer(name));
        if (!o) return;
        // The path names an object even when the field wants a component; the handle stored is
        // then that of the component findOn returns. The failing branches return before h is
        // touched, so the earlier reference stays.
        if (type.isObject) {
            h = o->handle();
            return;
        }
        Component* c = type.findOn(o);
        if (!c) {
            Error(Pointer(name), "'" + path + "' has no " + type.typeName);
            return;
        }
        h = c->handle();
    }
    void VisitAsset(const char* name, const Asset*& asset, const char* kind) override {
        const Json* j = Get(name);
        if (!j) return;
        if (j->is_null() || (j->is_string() && j->get<std::string>().empty())) {
            asset = nullptr;
            return;
        }
        if (!j->is_string()) return Mismatch(name, std::string("the name of a ") + kind, *j);
        // Assets are looked up here and not loaded, so their loaders must have run before content
        // that names them is built.
        const Asset* a = Assets::Find(kind, j->get<std::string>());
        if (!a) {
            Error(Pointer(name),
                  std::string("unknown ") + kind + " '" + j->get<std::string>() + "'");
            return;
        }
        asset = a;
    }
    // Returns how many elements the caller is to visit. Without a usable list in the JSON it
    // pushes a frame with no node and returns the present size, so a loop over the existing
    // elements gets null from Get for each and leaves them as they are.
    size_t BeginList(const char* name, size_t currentSize) override {
        const Json* j = Get(name);
        std::string ptr = Pointer(name);  // after Get: in a list, Get moves to the element
        if (j && !j->is_array()) {
            Mismatch(name, "a list", *j);
            j = nullptr;
        }
        frames_.push_back(Frame{j, ptr, true, 0, {}, {}});
        return j ? j->size() : currentSize;
    }
    void EndList() override { frames_.pop_back(); }
    // Pushes no frame when it returns false, so EndRecord may follow only a true; otherwise it
    // would pop the enclosing frame. BeginList differs: it pushes a frame in either case.
    bool BeginRecord(const char* name) override {
        const Json* j = Get(name);
        std::string ptr = Pointer(name);
        if (!j) return false;
        if (!j->is_object()) {
            Mismatch(name, "an object", *j);
            return false;
        }
        frames_.push_back(Frame{j, ptr, false, 0, {}, {}});
        return true;
    }
    void EndRecord() override {
        // Has to come before the pop, as the check needs the keys this frame has recorded.
        CheckUnconsumed(frames_.back(), "record");
        frames_.pop_back();
    }

  private:
    // One level of nesting. In a list, index counts the elements asked for so far; in an object,
    // consumed holds the keys that were found. A null node stands for a list the JSON does not
    // supply.
    struct Frame {
        const Json* node;
        std::string pointer;
        bool array;
        size_t index;
        std::set<std::string> consumed;
        std::set<std::string> mismatched;  // reported already: no range check on top
    };

    // Finds the value for a field in the innermost frame; null tells the caller to leave the field
    // alone. In a list the name is ignored and each call moves one element on, so an element must
    // be fetched by exactly one call. In an object the key counts as consumed even if its value
    // then has the wrong type, which spares it a second report as unknown.
    const Json* Get(const char* name) {
        Frame& f = frames_.back();
        if (!f.node) {
            if (f.array) ++f.index;
            return nullptr;
        }
        if (f.array) {
            size_t i = f.index++;
            return i < f.node->size() ? &(*f.node)[i] : nullptr;
        }
        if (!name || !f.node->is_object()) return nullptr;
        auto it = f.node->find(name);
        if (it == f.node->end()) return nullptr;
        f.consumed.insert(name);
        return &*it;
    }
    std::string Pointer(const char* name) const {
        const Frame& f = frames_.back();
        // Get has already moved on, so the current element is index - 1: after the first fetch
        // index is 1 and the pointer ends in "/0".
        if (f.array) return f.pointer + "/" + std::to_string(f.index > 0 ? f.index - 1 : 0);
        return f.pointer + "/" + (name ? name : "");
    }
    void Error(const std::string& pointer, const std::string& what) {
        errors_.push_back(file_ + ": " + pointer + ": " + what);
    }
    void Mismatch(const char* name, const std::string& expected, const Json& got) {
        if (name) frames_.back().mismatched.insert(name);
        Error(Pointer(name),
              "expected " + expected + ", got " + JsonTypeName(got) + " " + Short(got));
    }
    static std::string Number(double d) {
        char buf[32];
        // Ten significant digits without trailing zeros: 0.5 prints as "0.5" and 3e9 as
        // "3000000000".
        std::snprintf(buf, sizeof buf, "%.10g", d);
        return buf;
    }
    static std::string Short(const Json& j) {
        std::string s = j.dump();
        // The excerpt has at most 40 characters: a longer text keeps its first 37 and gets three
        // dots.
        return s.size() > 40 ? s.substr(0, 37) + "..." : s;
    }
    void CheckUnconsumed(const Frame& f, const char* what) {
        if (!f.node || !f.node->is_object()) return;
        for (auto& [key, value] : f.node->items()) {
            // "type" and "remove" are read by the Builder and not by a field, so they would
            // otherwise show up as unknown.
            if (key == "type" || key == "remove" || f.consumed.count(key)) continue;
            errors_.push_back(file_ + ": " + f.pointer + ": unknown field '" + key + "' of " +
                              what);
        }
    }
    // Reads up to max numbers into out and returns how many there were, or -1 for a value of the
    // wrong shape. A longer array is refused before anything is written, which keeps the writes
    // inside the caller's buffer.
    static int Numbers(const Json& j, float* out, int max) {
        if (j.is_array()) {
            if (j.size() > static_cast<size_t>(max)) return -1;
            int n = 0;
            for (const Json& e : j) {
                if (!e.is_number()) return -1;
                out[n++] = e.get<float>();
            }
            return n;
        }
        if (j.is_object()) {
            static const char* keys[] = {"x", "y", "z", "w"};
            int n = 0;
            for (int i = 0; i < max && i < 4; ++i) {
                // Coordinates count from x without a gap: {"x": 1, "z": 3} yields 1, which the
                // vector fields reject because they want at least two.
                if (!j.contains(keys[i])) break;
                if (!j[keys[i]].is_number()) return -1;
                out[n++] = j[keys[i]].get<float>();
            }
            return n;
        }
        return -1;
    }
    static bool ReadColor(const Json& j, Color& out) {
        if (j.is_string()) return ParseColor(j.get<std::string>().c_str(), out);
        if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
            float f[4] = {1, 1, 1, 1};
            for (size_t i = 0; i < j.size(); ++i) {
                if (!j[i].is_number()) return false;
                f[i] = j[i].get<float>();
            }
            out = {f[0], f[1], f[2], f[3]};
            return true;
        }
        // The key "r" marks an object as a colour, so a gradient object with "colors" is not taken
        // for one. Channels left out stay at 1: {"r": 0.5} reads as (0.5, 1, 1, 1).
        if (j.is_object() && j.contains("r")) {
            float f[4] = {1, 1, 1, 1};
            static const char* keys[] = {"r", "g", "b", "a"};
            for (int i = 0; i < 4; ++i)
                if (auto it = j.find(keys[i]); it != j.end()) {
                    if (!it->is_number()) return false;
                    f[i] = it->get<float>();
                }
            out = {f[0], f[1], f[2], f[3]};
            return true;
        }
        return false;
    }
    GameObject* ResolvePath(const std::string& path, const std::string& where) {
        // Cuts off the leading "/", so the path must not be empty. Scopes are tried from the last
        // to the first, and the first hit wins. In a template "/" alone means the root, and
        // "/Arm/Hand" is searched for below it.
        std::string rest = path.substr(1);
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            if (it->root) {
                if (rest.empty()) return it->root;
                if (GameObject* o = it->root->Find(rest)) return o;
            } else if (it->roots) {
                // In a scene the first segment picks the root: "/Street/Lamp" wants a root named
                // Street and then Lamp below it. Roots may share a name, so when the rest of the
                // path is not found under one, the next is tried.
                size_t slash = rest.find('/');
                std::string first = rest.substr(0, slash);
                for (GameObject* r : *it->roots)
                    if (r->name() == first) {
                        if (slash == std::string::npos) return r;
                        if (GameObject* o = r->Find(rest.substr(slash + 1))) return o;
                    }
            }
        }
        Error(where, "no object at '" + path + "'");
        return nullptr;
    }
    // A leading "/" stays within the file being read; any other path names a template, which is
    // loaded now if it is not cached. The error written here carries the place where the name was
    // used, which the loader does not know.
    GameObject* ResolveAny(const std::string& path, const std::string& where) {
        if (!path.empty() && path[0] == '/') return ResolvePath(path, where);
        GameObject* t = content_.LoadTemplateQuietly(path);
        if (!t) Error(where, "no template '" + path + "'");
        return t;
    }

    Content& content_;
    std::string file_;
    std::vector<Scope> scopes_;
    std::vector<std::string>& errors_;
    std::vector<Frame> frames_;
    std::pair<const char*, size_t> overflowed_{};  // the field and the line of a float overflow
};

// Brings the spellings of a template path to one cache key: "/Items/M686.json" and "Items/M686"
// both become "Items/M686".
std::string StripJson(std::string path) {
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0)
        path.resize(path.size() - 5);
    return path;
}

// Serves as a template's default name and as the sort key of LoadFolder: "Items/M686" gives
// "M686".
std::string Stem(const std::string& resourcePath) {
    size_t slash = resourcePath.rfind('/');
    return slash == std::string::npos ? resourcePath : resourcePath.substr(slash + 1);
}

// The checks of the component classes over a finished tree (every field and object in place).
void CheckComponents(const GameObject* o, const std::string& file,
                     std::vector<std::string>& errors) {
    for (const Component* c : o->components()) {
        const ComponentClass& cls = c->GetClass();
        if (!cls.checkContent) continue;
        std::vector<std::string> problems;
        cls.checkContent(*c, problems);
        // A check returns bare text, so the file, the object's path and the class are put in front
        // here.
        for (auto& p : problems)
            errors.push_back(file + ": " + o->Path() + ": " + cls.name + ": " + p);
    }
    for (const GameObject* child : o->children()) CheckComponents(child, file, errors);
}

}  // namespace

// ----------------------------------------------------------------------------------------------

struct Content::Impl {
    // A null entry remembers a failed build, so a broken template is not parsed and reported again
    // for each use. A missing file gets no entry and is looked for again next time.
    std::map<std::string, GameObject*>
        templates;                  // resource path -> template root (nullptr: failed)
    std::set<std::string> loading;  // templates being built (cycles of "extends")
    // Texts given in memory take precedence over files of the same path, and Clear leaves them in
    // place.
    std::map<std::string, std::string> templateTexts;
    std::map<std::string, std::string> sceneTexts;
};

Content::Content(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}
Content::~Content() = default;

void Content::AddError(const std::string& e) {
    // Kept whether or not it is logged, because CheckAll cuts its result out of this list.
    errors_.push_back(e);
    if (logProblems_) Log::Error(e);
}

namespace {
// A component that exists but whose fields are still to be read. The json member points into the
// parsed document, so that document must stay alive and unchanged until ApplyFields has run.
struct PendingFields {
    Component* component;
    const Json* json;
    std::string pointer;
};

// Builds objects from definitions. A definition with "extends" starts as a copy of that template
// (its own references already point into the copy) and the definition's values override it;
// every value written in this file resolves its paths in this file's scope.
class Builder {
  public:
    Builder(World& world, Content& content, const std::string& file, bool isTemplate,
            std::vector<std::string>& errors)
        : world_(world), content_(content), file_(file), isTemplate_(isTemplate), errors_(errors) {}

    // Makes one object with everything below it, or reports why not and returns null. Fields are
    // merely queued in pending_, so the result is incomplete until ApplyFields has run.
    GameObject* Build(const Json& node, GameObject* parent, const std::string& pointer) {
        if (!node.is_object()) {
            Error(pointer, "expected an object definition");
            return nullptr;
        }
        GameObject* o = nullptr;
        if (node.contains("extends")) {
            if (!node["extends"].is_string()) {
                Error(pointer + "/extends", "expected a template path");
                return nullptr;
            }
            std::string basePath = StripJson(node["extends"].get<std::string>());
            GameObject* base = content_.LoadTemplateQuietly(basePath);
            if (!base) {
                Error(pointer + "/extends", "no template '" + basePath + "'");
                return nullptr;
            }
            o = world_.CopyForContent(base, parent);
            // A copy arrives with children that did not pass through Build, so its whole tree is
            // marked. A new object has no children yet, and marking it alone is enough.
            if (isTemplate_) MarkTree(o);
        } else {
            // A name that is not a string is reported by Apply.
            const bool named = node.contains("name") && node["name"].is_string();
            o = world_.NewObject(named ? node["name"].get<std::string>()
                                       : std::string("GameObject"));
            if (isTemplate_) ContentBuilder::MarkTemplate(o);
            if (parent) o->SetParent(parent, false);
        }
        Apply(o, node, pointer);
        return o;
    }

    // Second pass: fields, once every object of the file exists (references need them).
    void ApplyFields(std::vector<Scope> scopes) {
        // Goes through the components in the order they were queued, each with its own reader. A
        // reference may load another template meanwhile, but that load has a Builder of its own,
        // so pending_ does not change under this loop.
        for (PendingFields& p : pending_) {
            JsonReader reader(content_, file_, p.pointer, *p.json, scopes, errors_);
            p.component->Fields(reader);
            reader.Finish(p.component->GetClass().name.c_str());
        }
        pending_.clear();
    }

  private:
    void Error(const std::string& pointer, const std::string& what) {
        errors_.push_back(file_ + ": " + pointer + ": " + what);
    }

    // "remove": true on a component or child definition; anything but a boolean is reported.
    bool RemoveFlag(const Json& j, const std::string& pointer) {
        // An absent flag counts as false, and so does one of the wrong type once it is reported,
        // so a mistyped flag removes nothing.
        auto it = j.find("remove");
        if (it == j.end()) return false;
        if (it->is_boolean()) return it->get<bool>();
        Error(pointer + "/remove", "expected true or false");
        return false;
    }

    static void MarkTree(GameObject* o) {
        ContentBuilder::MarkTemplate(o);
        for (GameObject* c : o->children()) MarkTree(c);
    }

    // Sets what the definition says on an object, new or copied.
    void Apply(GameObject* o, const Json& node, const std::string& pointer) {
        static const std::set<std::string> kKeys = {"name",       "extends",  "tag",      "layer",
                                                    "active",     "position", "rotation", "scale",
                                                    "components", "children", "remove"};
        // An unknown key is reported, and the rest of the definition still applies.
        for (auto& [key, value] : node.items())
            if (!kKeys.count(key)) Error(pointer, "unknown key '" + key + "' of an object");
        if (node.contains("name")) {
            if (node["name"].is_string())
                o->SetName(node["name"].get<std::string>());
            else
                Error(pointer + "/name", "expected a string");
        }
        if (node.contains("tag")) {
            if (node["tag"].is_string())
                o->SetTag(node["tag"].get<std::string>());
            else
                Error(pointer + "/tag", "expected a string");
        }
        if (node.contains("layer")) {
            const Json& l = node["layer"];
            // Stays at -1 for a number outside 0 to 31 and for a value of another type, so these
            // share the message below. Unlike an int field, a layer written as 2.0 is refused,
            // because JSON integers carry no decimal point.
            int layer = -1;
            if (l.is_number_integer())
                layer = l >= 0 && l <= 31 ? l.get<int>() : -1;  // no wrap-around of big numbers
            else if (l.is_string())
                layer = Layers::NameToLayer(l.get<std::string>());
            if (layer < 0 || layer > 31)
                Error(pointer + "/layer",
                      "expected a layer number 0-31 or a layer name, got " + l.dump());
            else
                o->SetLayer(layer);
        }
        // Reads a position or a scale. Two numbers keep the z the object has now: [3, 4] on a copy
        // whose z is 5 gives (3, 4, 5). Nothing is set unless each entry is a number.
        auto vec = [&](const char* key, Vec3 current, auto set) {
            if (!node.contains(key)) return;
            const Json& j = node[key];
            if (!j.is_array() || j.size() < 2 || j.size() > 3 || !j[0].is_number() ||
                !j[1].is_number() || (j.size() == 3 && !j[2].is_number())) {
                Error(pointer + "/" + key, "expected [x, y] or [x, y, z]");
                return;
            }
            set(Vec3(j[0].get<float>(), j[1].get<float>(),
                     j.size() == 3 ? j[2].get<float>() : current.z));
        };
        vec("position", o->localPosition(), [o](Vec3 v) { o->SetLocalPosition(v); });
        vec("scale", o->localScale(), [o](Vec3 v) { o->SetLocalScale(v); });
        if (node.contains("rotation")) {
            if (node["rotation"].is_number())
                o->SetLocalRotation(node["rotation"].get<float>());
            else
                Error(pointer + "/rotation", "expected degrees");
        }
        if (node.contains("components"))
            ApplyComponents(o, node["components"], pointer + "/components");
        if (node.contains("children")) ApplyChildren(o, node["children"], pointer + "/children");
        // Comes last, so that SetActive meets an object that already has its components and
        // children.
        if (node.contains("active")) {
            if (node["active"].is_boolean())
                o->SetActive(node["active"].get<bool>());
            else
                Error(pointer + "/active", "expected true or false");
        }
    }

    // Components are matched with those the object already has by type, in order of occurrence.
    void ApplyComponents(GameObject* o, const Json& comps, const std::string& pointer) {
        if (!comps.is_array()) return Error(pointer, "expected a list");
        // Counts the definitions of each type met so far in this list, so a second entry of a type
        // addresses the object's second component of that type.
        std::map<std::string, int> seen;
        for (size_t i = 0; i < comps.size(); ++i) {
            const Json& cj = comps[i];
            std::string cptr = pointer + "/" + std::to_string(i);
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                Error(cptr, "expected {\"type\": \"ComponentName\", ...}");
                continue;
            }
            std::string type = cj["type"].get<std::string>();
            const ComponentClass* cls = ComponentRegistry::Find(type);
            // An abstract class is registered without a create function and cannot be put on an
            // object, so it is refused like an unknown name.
            if (!cls || !cls->create) {
                Error(cptr, "unknown component type '" + type + "'");
                continue;
            }
            int nth = seen[type]++;
            Component* match = nullptr;
            // nth counts down only at components of the wanted type, because the name is compared
            // first. With nth at 1, the first such component lowers it to 0 and is passed over,
            // and the second is taken.
            for (Component* c : o->components())
                if (c->GetClass().name == type && nth-- == 0) {
                    match = c;
                    break;
                }
            if (RemoveFlag(cj, cptr)) {
                if (match)
                    world_.DestroyComponentImmediate(match);
                else
                    Error(cptr, "there is no " + type + " to remove");
                continue;
            }
            if (!match) match = o->AddComponentByName(type);
            pending_.push_back(PendingFields{match, &cj, cptr});
        }
    }

    // Children without "extends" override the child of the same name when there is one.
    void ApplyChildren(GameObject* o, const Json& kids, const std::string& pointer) {
        if (!kids.is_array()) return Error(pointer, "expected a list of objects");
        // Bounds the recursion through Build, Apply and ApplyChildren. The root's children are
        // built at depth_ 0, so with a limit of 4, depth_ 0 to 2 could still build children, on
        // levels 2 to 4, and depth_ 3 would be refused.
        if (depth_ + 1 >= Content::kMaxObjectDepth) {
            // Reported once, at the first object too deep; nothing below it is built.
            if (!tooDeep_)
                Error(Shorten(pointer), "objects nest more than " +
                                            std::to_string(Content::kMaxObjectDepth) +
                                            " levels deep (the children here and below are "
                                            "left out); make the tree flatter");
            tooDeep_ = true;
            return;
        }
        // Matched by the decrement after the loop. A return added in between would make later
        // objects of this file count as deeper than they are.
        ++depth_;
        for (size_t i = 0; i < kids.size(); ++i) {
            const Json& k = kids[i];
            std::string kptr = pointer + "/" + std::to_string(i);
            GameObject* match = nullptr;
            // A definition with "extends" makes a new child even when one of that name exists.
            // Otherwise the first child of that name is overridden, also when it was built from an
            // earlier entry of this same list, so such an entry changes its sibling instead of
            // adding another.
            if (k.is_object() && !k.contains("extends") && k.contains("name") &&
                k["name"].is_string())
                for (GameObject* c : o->children())
                    if (c->name() == k["name"].get<std::string>()) {
                        match = c;
                        break;
                    }
            if (k.is_object() && RemoveFlag(k, kptr)) {
                if (match)
                    world_.DestroyImmediate(match);
                else
                    Error(kptr, "there is no child '" +
                                    (k.contains("name") && k["name"].is_string()
                                         ? k["name"].get<std::string>()
                                         : std::string()) +
                                    "' to remove");
                continue;
            }
            // An entry that is no object has no match either, so it goes to Build, which reports
            // it.
            if (match)
                Apply(match, k, kptr);
            else
                Build(k, o, kptr);
        }
        --depth_;
    }

    // A long JSON pointer keeps its start and its end.
    static std::string Shorten(const std::string& pointer) {
        // A long pointer shrinks to 115 characters: 60 from the start, 5 for the gap and 50 from
        // the end.
        return pointer.size() <= 120
                   ? pointer
                   : pointer.substr(0, 60) + "/.../" + pointer.substr(pointer.size() - 50);
    }

    World& world_;
    Content& content_;
    std::string file_;
    bool isTemplate_;
    int depth_ = 0;  // of the objects whose children are being built, in this file
    bool tooDeep_ = false;
    std::vector<std::string>& errors_;
    std::vector<PendingFields> pending_;
};
}  // namespace

GameObject* Content::LoadTemplateQuietly(const std::string& resourcePath) {
    // A counter and not a flag, since the load can reach further templates and pass through here
    // again before it ends. It holds back just the message about a missing file; other errors of
    // the template are still reported.
    ++quietMissing_;
    GameObject* t = LoadTemplate(resourcePath);
    --quietMissing_;
    return t;
}

GameObject* Content::AddTemplateText(const std::string& resourcePath, const std::string& jsonText) {
    std::string key = StripJson(resourcePath);
    impl_->templateTexts[key] = jsonText;
    // A template already loaded under this key is destroyed at once and built anew, so a root
    // pointer obtained earlier must not be used any more. A remembered failure is forgotten in the
    // same way. Objects already copied from the old template are not rebuilt.
    if (auto it = impl_->templates.find(key); it != impl_->templates.end()) {
        if (it->second) world_.DestroyImmediate(it->second);
        impl_->templates.erase(it);
    }
    return LoadTemplate(key);
}

void Content::AddSceneText(const std::string& name, const std::string& jsonText) {
    // Only stores the text, replacing an earlier one of that name; parsing and its errors wait for
    // BuildScene.
    impl_->sceneTexts[name] = jsonText;
}

GameObject* Content::LoadTemplate(const std::string& resourcePath) {
    std::string key = StripJson(resourcePath);
    // Returns a remembered failure as null too. It also answers for a template whose fields are
    // being read right now, which is why this test comes before the one for circles.
    if (auto it = impl_->templates.find(key); it != impl_->templates.end()) return it->second;
    std::vector<std::string> errs;
    std::string file;
    std::string text;
    if (auto t = impl_->templateTexts.find(key); t != impl_->templateTexts.end()) {
        file = key + ".json";
        text = t->second;
    } else {
        file = JoinPath(folder_, key + ".json");
        auto read = ReadTextFile(file);
        if (!read) {
            // Inside content the missing template is reported where it is named.
            if (quietMissing_ == 0) AddError(file + ": no such template");
            return nullptr;
        }
        text = *read;
    }
    // A template is cached once its objects are built, so a key that is in progress but not cached
    // is still in its first pass. With A extending B and B extending A, the second request for A
    // ends here.
    if (impl_->loading.count(key)) {
        AddError(file + ": 'extends' goes round in a circle through '" + key + "'");
        return nullptr;
    }
    // Each template in progress keeps a nest of calls open on the stack, and this bounds how deep
    // that nest gets.
    if (impl_->loading.size() >= kMaxExtendsChain) {
        AddError(file + ": 'extends' goes through more than " + std::to_string(kMaxExtendsChain) +
                 " templates in a row to reach '" + key + "'; let fewer templates build on others");
        return nullptr;
    }
    Json doc;
    // Parsing comes before the key is entered in loading and before hooks are suspended, so this
    // return has neither to undo.
    if (!ParseJsonText(file, text, doc, errs)) {
        for (auto& e : errs) AddError(e);
        impl_->templates[key] = nullptr;
        return nullptr;
    }
    impl_->loading.insert(key);
    // No return lies between here and ResumeHooks, so each load suspends and resumes once, with
    // nested loads inside that pair.
    world_.SuspendHooks();
    Builder builder(world_, *this, file, true, errs);
    GameObject* root = builder.Build(doc, nullptr, "");
    if (root) {
        // The template's name is its own (or its file's), also when it extends another.
        root->SetName(doc.is_object() && doc.contains("name") && doc["name"].is_string()
                          ? doc["name"].get<std::string>()
                          : Stem(key));
        impl_->templates[key] = root;  // before fields, so references back to this template resolve
        // The only scope is this template's root, so a "/" path in its fields cannot reach objects
        // of a scene or template that uses it.
        builder.ApplyFields({Scope{root, nullptr}});
        CheckComponents(root, file, errs);
    } else {
        impl_->templates[key] = nullptr;
    }
    world_.ResumeHooks();
    impl_->loading.erase(key);
    // Nested loads have added their errors by now, so a problem inside a base template is listed
    // ahead of those found here. Errors in fields do not make the load fail: the root is still
    // returned.
    for (auto& e : errs) AddError(e);
    return root;
}
std::vector<GameObject*> Content::LoadFolder(const std::string& folder) {
    std::string rel = StripJson(folder);
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    std::vector<std::string> keys;
    std::error_code ec;
    fs::path dir = fs::path(folder_) / rel;
    // A folder that is not on disk is no error, since its templates may exist as in-memory texts
    // alone.
    if (fs::is_directory(dir, ec)) {
        for (auto& entry : fs::directory_iterator(dir, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                keys.push_back(rel + "/" + entry.path().stem().string());
    }
    // Adds the texts that lie directly in the folder. For "Items", the key "Items/M686" qualifies,
    // while "Items/Guns/M686" does not because another slash follows. A key already found as a
    // file is not added twice.
    for (auto& [key, text] : impl_->templateTexts)
        if (key.rfind(rel + "/", 0) == 0 && key.find('/', rel.size() + 1) == std::string::npos &&
            std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    // Sorting by name makes the result independent of the order in which the file system lists the
    // entries.
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return Stem(a) < Stem(b); });
    std::vector<GameObject*> out;
    // A template that cannot be built is left out, so the result can be shorter than the folder.
    for (auto& k : keys)
        if (GameObject* t = LoadTemplate(k)) out.push_back(t);
    return out;
}

bool Content::HasScene(const std::string& name) const {
    // Tells that a text or a file exists, not that it parses or builds.
    if (impl_->sceneTexts.count(name)) return true;
    return FileExists(JoinPath(folder_, "Scenes/" + name + ".json"));
}

std::vector<std::string> Content::SceneNames() const {
    std::vector<std::string> names;
    for (auto& [n, t] : impl_->sceneTexts) names.push_back(n);
    std::error_code ec;
    // With the error code, a missing Scenes folder gives an empty loop instead of an exception.
    for (auto& entry : fs::directory_iterator(fs::path(folder_) / "Scenes", ec))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    // The sort has to come first, because unique drops equal neighbours only. A scene present both
    // as a text and as a file is then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Appends to roots without clearing it. After a false result roots may still hold objects, because
// a problem in one definition does not stop the others, and the caller has to deal with them.
bool Content::BuildScene(const std::string& name, std::vector<GameObject*>& roots) {
    std::vector<std::string> errs;
    std::string file = JoinPath(folder_, "Scenes/" + name + ".json");
    std::string text;
    if (auto t = impl_->sceneTexts.find(name); t != impl_->sceneTexts.end()) {
        text = t->second;
        file = "Scenes/" + name + ".json";
    } else {
        auto read = ReadTextFile(file);
        if (!read) {
            AddError(file + ": no such scene");
            return false;
        }
        text = *read;
    }
    Json doc;
    if (!ParseJsonText(file, text, doc, errs)) {
        for (auto& e : errs) AddError(e);
        return false;
    }
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        AddError(file + ": expected {\"objects\": [ ... ]}");
        return false;
    }
    const Json& objects = doc["objects"];
    Builder builder(world_, *this, file, false, errs);
    for (size_t i = 0; i < objects.size(); ++i)
        if (GameObject* r = builder.Build(objects[i], nullptr, "/objects/" + std::to_string(i)))
            roots.push_back(r);
    builder.ApplyFields({Scope{nullptr, &roots}});
    for (GameObject* r : roots) CheckComponents(r, file, errs);
    for (auto& e : errs) AddError(e);
    // Judges the problems of this scene's own text. One found inside a template it uses went to
    // errors_ during that load and does not by itself turn the result to false.
    return errs.empty();
}

std::vector<std::string> Content::CheckAll() {
    // Marks where the list stands, so that just the problems found by this run are returned.
    // Templates loaded earlier come from the cache and are not reported again.
    size_t before = errors_.size();
    std::error_code ec;
    std::vector<std::string> keys;
    for (auto it = fs::recursive_directory_iterator(folder_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file() || it->path().extension() != ".json") continue;
        fs::path rel = fs::relative(it->path(), folder_, ec);
        // The first folder decides, so "Items/M686.json" is collected as a template. A file
        // directly in the content folder has no parent path and is passed over.
        std::string first = rel.begin()->string();
        // Capitalised folders hold templates; Scenes holds scenes; the rest are assets and
        // settings.
        if (rel.has_parent_path() && !first.empty() &&
            std::isupper(static_cast<unsigned char>(first[0])) && first != "Scenes")
            keys.push_back(StripJson(rel.generic_string()));
    }
    // Loads in a fixed order, whatever order the directories were walked in, so the problems are
    // listed alike on each run.
    std::sort(keys.begin(), keys.end());
    for (auto& k : keys) LoadTemplate(k);
    for (auto& scene : SceneNames()) {
        std::vector<GameObject*> roots;
        // Each scene is built to be checked and destroyed before the next, with hooks suspended
        // over both steps. The result of BuildScene can be ignored, because its errors are in
        // errors_ by then.
        world_.SuspendHooks();
        BuildScene(scene, roots);
        for (GameObject* r : roots) world_.DestroyImmediate(r);
        world_.ResumeHooks();
    }
    return std::vector<std::string>(errors_.begin() + static_cast<long>(before), errors_.end());
}

void Content::Clear() {
    // The map holds plain pointers, so the objects are destroyed before the entries go. In-memory
    // texts and the errors collected so far remain, and the next LoadTemplate builds from scratch.
    for (auto& [k, root] : impl_->templates)
        if (root) world_.DestroyImmediate(root);
    impl_->templates.clear();
}

std::unique_ptr<SceneSource> MakeSceneSource(World& world) {
    return std::make_unique<Content>(world);
}

Content& World::content() {
    // The cast is unchecked, so the world's scene source has to be a Content, as MakeSceneSource
    // makes it.
    return static_cast<Content&>(*content_);
}

}  // namespace engine
