/*
 * Turns JSON sound recipes into audio clips registered with Assets. Build first gathers the named
 * entries of the files it is given, so "extends" can reach a sound that comes later or from
 * another file. It then lets Flatten merge each one with its base, has RecipeReader check the
 * result into a SoundRecipe, and wraps that in a clip whose samples come from Synthesize when they
 * are asked for. Problems are appended to the caller's error list, and a sound that fails is left
 * out while the rest still load. The flag gAhead links loading with SynthesizeAhead: it decides
 * whether Build also has its new clips prepared.
 */
#include "engine/audio/sound_library.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/platform/json_util.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

// Ties a JSON key to the SoundLayer field it fills and the range it must lie in, both ends
// included. ReadLayer finds the field through the member pointer, so a new number key needs just a
// row in the table below.
struct FloatKey {
    const char* name;
    float SoundLayer::*member;
    float min, max;
};
// A wide bound for the rates that may run either way, such as slides and sweeps.
constexpr float kBig = 1e6f;
// Where the lower end is 0, the renderer often reads 0 as "off": lowPass, highPass, bandPass,
// arpeggioTime and repeat all work so. The lower ends above 0 belong to values where 0 makes no
// sense, such as the pitch factor arpeggio or the time of one note step.
const FloatKey kLayerFloats[] = {
    {"frequency", &SoundLayer::frequency, 0, 22050},
    {"slide", &SoundLayer::slide, -kBig, kBig},
    {"deltaSlide", &SoundLayer::deltaSlide, -kBig, kBig},
    {"minFrequency", &SoundLayer::minFrequency, 0, 22050},
    {"vibratoDepth", &SoundLayer::vibratoDepth, 0, 1},
    {"vibratoSpeed", &SoundLayer::vibratoSpeed, 0, 1000},
    {"duty", &SoundLayer::duty, 0, 1},
    {"dutySweep", &SoundLayer::dutySweep, -kBig, kBig},
    {"arpeggio", &SoundLayer::arpeggio, 0.01f, 100},
    {"arpeggioTime", &SoundLayer::arpeggioTime, 0, 600},
    {"attack", &SoundLayer::attack, 0, 600},
    {"sustain", &SoundLayer::sustain, 0, 600},
    {"punch", &SoundLayer::punch, 0, 10},
    {"decay", &SoundLayer::decay, 0, 600},
    {"decayPower", &SoundLayer::decayPower, 0.1f, 20},
    {"lowPass", &SoundLayer::lowPass, 0, 22050},
    {"lowPassSweep", &SoundLayer::lowPassSweep, -kBig, kBig},
    {"resonance", &SoundLayer::resonance, 0, 1},
    {"highPass", &SoundLayer::highPass, 0, 22050},
    {"highPassSweep", &SoundLayer::highPassSweep, -kBig, kBig},
    {"bandPass", &SoundLayer::bandPass, 0, 22050},
    {"bandWidth", &SoundLayer::bandWidth, 0.05f, 10},
    {"distortion", &SoundLayer::distortion, 0, 1},
    {"tremoloDepth", &SoundLayer::tremoloDepth, 0, 1},
    {"tremoloSpeed", &SoundLayer::tremoloSpeed, 0, 1000},
    {"volume", &SoundLayer::volume, 0, 10},
    {"delay", &SoundLayer::delay, 0, 600},
    {"repeat", &SoundLayer::repeat, 0, 600},
    {"step", &SoundLayer::step, 0.001f, 60},
};
// ReadLayer's error text spells these names out by hand, so a wave added here must be added there
// too.
const std::pair<const char*, Waveform> kWaves[] = {{"square", Waveform::Square},
                                                   {"saw", Waveform::Saw},
                                                   {"sine", Waveform::Sine},
                                                   {"triangle", Waveform::Triangle},
                                                   {"noise", Waveform::Noise}};

// Checks one file's recipes and copies them into structs. It keeps a reference to the caller's
// error list, which must outlive the reader.
class RecipeReader {
  public:
    RecipeReader(const std::string& file, std::vector<std::string>& errors)
        : file_(file), errors_(errors) {}

    // Accepts both shapes of a sound: a "layers" list, or one layer written in place. Reading goes
    // on after a mistake so that one run reports as many as it can; success means that the error
    // list has not grown since the start. On false, out may already be partly filled and should
    // not be used.
    bool Read(const std::string& pointer, const Json& j, SoundRecipe& out) {
        size_t before = errors_.size();
        if (!j.is_object()) {
            Error(pointer, "expected a sound recipe object, got " + JsonTypeName(j));
            return false;
        }
        bool hasLayers = j.contains("layers");
        if (hasLayers) {
            for (auto& [key, value] : j.items()) {
                std::string at = pointer + "/" + key;
                // Build hands over recipes with this key already merged away. A recipe read
                // through ParseRecipe can still carry it, and there it has no effect.
                if (key == "extends") continue;
                if (key == "volume")
                    Number(at, value, out.volume, 0, 1);
                else if (key == "length")
                    Number(at, value, out.length, 0, 600);
                else if (key == "loop")
                    Bool(at, value, out.loop);
                else if (ReadMixing(at, key, value, out))
                    continue;
                else if (key == "layers") {
                    if (!value.is_array() || value.empty()) {
                        Error(at,
                              "expected a list of one or more layers, got " + JsonTypeName(value));
                        continue;
                    }
                    // The caller's struct may come with layers in it; the list given replaces
                    // them.
                    out.layers.clear();
                    for (size_t i = 0; i < value.size(); ++i) {
                        SoundLayer l;
                        // A layer with an error is left out, but the ones after it are still read
                        // so their mistakes show too. The index goes into the path, as in
                        // "/PistolShot/layers/1/decay".
                        if (ReadLayer(at + "/" + std::to_string(i), value[i], l, {}))
                            out.layers.push_back(std::move(l));
                    }
                } else {
                    Error(at,
                          "unknown key of a layered sound (expected layers, volume, length, loop, "
                          "kind, voices, spatial, extends)");
                }
            }
        } else {
            // The sound's own keys share the object with the layer's, so ReadLayer is told to skip
            // them. This matters most for "volume", which is a layer key as well: written in place
            // it sets the sound's level, and the layer's volume keeps its default.
            SoundLayer l;
            if (ReadLayer(pointer, j, l,
                          {"extends", "volume", "length", "loop", "kind", "voices", "spatial"}))
                out.layers = {std::move(l)};
            for (const char* key : {"kind", "voices", "spatial"})
                if (j.contains(key)) ReadMixing(pointer + "/" + key, key, j[key], out);
            if (j.contains("volume")) Number(pointer + "/volume", j["volume"], out.volume, 0, 1);
            if (j.contains("length")) Number(pointer + "/length", j["length"], out.length, 0, 600);
            if (j.contains("loop")) Bool(pointer + "/loop", j["loop"], out.loop);
        }
        // RecipeLength prefers a "length" that was given, so a sound with one passes here whatever
        // its layers' times are.
        if (RecipeLength(out) <= 0)
            Error(pointer, "the sound has no length (give sustain or decay a time above 0)");
        return errors_.size() == before;
    }

  private:
    // The mixer's keys of a sound; false when the key is none of them.
    bool ReadMixing(const std::string& at, const std::string& key, const Json& value,
                    SoundRecipe& out) {
        if (key == "kind") {
            if (value.is_string() && !value.get<std::string>().empty())
                out.kind = value.get<std::string>();
            else
                Error(at, "expected the name of a sound kind, got " + value.dump());
        } else if (key == "voices") {
            // A number written with a decimal point, such as 4.0, is not an integer to the JSON
            // library and is refused. The range is checked on the wide type, before the value is
            // narrowed to int.
            if (value.is_number_integer() && value.get<long long>() >= 1 &&
                value.get<long long>() <= 48)
                out.voices = static_cast<int>(value.get<long long>());
            else
                Error(at, "expected a whole number of voices from 1 to 48, got " + value.dump());
        } else if (key == "spatial") {
            Bool(at, value, out.spatial);
        } else {
            return false;
        }
        return true;
    }

    // Fills l key by key and returns false if any key was wrong; l then holds the good keys only.
    // Keys in skip are passed over without a check, because the caller reads them itself.
    bool ReadLayer(const std::string& pointer, const Json& j, SoundLayer& l,
                   std::set<std::string> skip) {
        size_t before = errors_.size();
        if (!j.is_object()) {
            Error(pointer, "expected a layer object, got " + JsonTypeName(j));
            return false;
        }
        for (auto& [key, value] : j.items()) {
            if (skip.count(key)) continue;
            std::string at = pointer + "/" + key;
            if (key == "wave") {
                bool ok = false;
                if (value.is_string())
                    for (auto& [name, w] : kWaves)
                        if (value.get<std::string>() == name) {
                            l.wave = w;
                            ok = true;
                        }
                if (!ok)
                    Error(at, "expected one of square, saw, sine, triangle, noise, got " +
                                  value.dump());
                continue;
            }
            if (key == "seed") {
                if (value.is_number_integer() && value.get<long long>() >= 0)
                    l.seed = static_cast<uint32_t>(value.get<long long>());
                else
                    Error(at, "expected a whole number of 0 or more, got " + JsonTypeName(value));
                continue;
            }
            if (key == "notes") {
                if (!value.is_string()) {
                    Error(at, "expected a string of notes (\"C3 E3 - . G3\"), got " +
                                  JsonTypeName(value));
                    continue;
                }
                // Splitting on white space lets notes be grouped with extra spaces or line breaks.
                // Names are checked here because ParseNotes later takes a frequency of 0 for a
                // rest: a misspelt note would otherwise just fall silent.
                std::istringstream in(value.get<std::string>());
                l.notes.clear();
                std::string n;
                while (in >> n) {
                    if (n != "-" && n != "." && n != "x" && NoteFrequency(n) <= 0) {
                        Error(
                            at,
                            "'" + n +
                                "' is no note (expected a note such as C3, F#4, Bb2, or -, ., x)");
                        continue;
                    }
                    l.notes.push_back(n);
                }
                continue;
            }
            const FloatKey* fk = nullptr;
            for (const FloatKey& k : kLayerFloats)
                if (key == k.name) fk = &k;
            if (!fk) {
                Error(at, "unknown key of a sound layer");
                continue;
            }
            Number(at, value, l.*(fk->member), fk->min, fk->max);
        }
        return errors_.size() == before;
    }

    // Leaves out as it was when the value is refused, so the field keeps its default. The value is
    // narrowed to float before the comparison, which lets a number equal to a bound pass: 0.01 in
    // the text meets the table's 0.01f exactly.
    void Number(const std::string& at, const Json& v, float& out, float min, float max) {
        if (!v.is_number()) return Error(at, "expected a number, got " + JsonTypeName(v));
        float f = v.get<float>();
        if (f < min || f > max) {
            std::ostringstream s;
            s << "expected a number from " << min << " to " << max << ", got " << f;
            return Error(at, s.str());
        }
        out = f;
    }
    void Bool(const std::string& at, const Json& v, bool& out) {
        if (!v.is_boolean()) return Error(at, "expected true or false, got " + JsonTypeName(v));
        out = v.get<bool>();
    }
    void Error(const std::string& pointer, const std::string& what) {
        errors_.push_back(file_ + ": " + pointer + ": " + what);
    }

    std::string file_;
    std::vector<std::string>& errors_;
};

// A sound as it was read, with its file kept for error messages. Flatten replaces json by the
// merged form.
struct Entry {
    std::string file;
    Json json;
};

// The recipe's JSON with "extends" resolved (the base's keys, replaced by the sound's own).
bool Flatten(const std::string& name, std::map<std::string, Entry>& entries,
             std::set<std::string>& visiting, std::set<std::string>& done,
             std::vector<std::string>& errors) {
    // Indexing a map adds a missing key, so callers pass only names known to be there: Build takes
    // them from its order list, and the recursion below checks the base first. The reference stays
    // valid through that recursion, as map elements do not move.
    Entry& e = entries[name];
    if (done.count(name)) return true;
    // An entry that is not an object also counts as done here; RecipeReader reports it with a
    // better message.
    if (!e.json.is_object() || !e.json.contains("extends")) {
        done.insert(name);
        return true;
    }
    const Json& ext = e.json["extends"];
    if (!ext.is_string()) {
        errors.push_back(e.file + ": /" + name + "/extends: expected the name of a sound, got " +
                         JsonTypeName(ext));
        return false;
    }
    std::string base = ext.get<std::string>();
    if (!entries.count(base)) {
        errors.push_back(e.file + ": /" + name + "/extends: no sound named '" + base + "'");
        return false;
    }
    // When A extends B and B extends A, the call for A enters B, which enters A again and finds it
    // in visiting. The false then travels back through both calls without further messages.
    if (visiting.count(name)) {
        errors.push_back(e.file + ": /" + name +
                         "/extends: the sounds extend each other in a circle");
        return false;
    }
    visiting.insert(name);
    bool ok = Flatten(base, entries, visiting, done, errors);
    visiting.erase(name);
    if (!ok) return false;
    // The base is flat by now, so chains of any depth need just this one merge. It works on
    // top-level keys: with a volume of 0.3 over a base of 0.6 the sound keeps the base's layers,
    // but a "layers" list of its own replaces the base's whole list.
    Json merged = entries[base].json;
    merged.erase("extends");
    for (auto& [k, v] : e.json.items())
        if (k != "extends") merged[k] = v;
    e.json = merged;
    done.insert(name);
    return true;
}

// Set once sound is heard (a sound device is open): clips are then made ahead on the workers.
std::atomic<bool> gAhead{false};

// The longest sounds (the music) first, so they are ready soonest.
void PrepareLongestFirst(std::vector<const AudioClip*> clips) {
    // A stable sort keeps clips of equal length in the order they were loaded.
    std::stable_sort(clips.begin(), clips.end(), [](const AudioClip* a, const AudioClip* b) {
        return a->length() > b->length();
    });
    for (const AudioClip* c : clips) c->Prepare();
}

// Works in two passes, gathering all entries before resolving any. Returns how many clips were
// added, which is lower than the number of sounds when some had errors.
int Build(std::vector<std::pair<std::string, Json>> files, std::vector<std::string>& errors) {
    std::map<std::string, Entry> entries;
    std::vector<std::string> order;
    for (auto& [file, json] : files) {
        if (!json.is_object()) {
            errors.push_back(file + ": expected an object of sounds by name, got " +
                             JsonTypeName(json));
            continue;
        }
        for (auto& [name, recipe] : json.items()) {
            // The first sound of a name wins, so the order of the files decides which one is kept.
            if (entries.count(name)) {
                errors.push_back(file + ": /" + name + ": a sound of this name is already in " +
                                 entries[name].file);
                continue;
            }
            entries[name] = Entry{file, recipe};
            // The map sorts by name; this list keeps the loading order for the second pass.
            order.push_back(name);
        }
    }
    std::set<std::string> done;
    std::vector<const AudioClip*> added;
    for (const std::string& name : order) {
        // Starts empty for each sound, since it holds only the chain being followed, while done is
        // shared so that a base used by many sounds is merged once.
        std::set<std::string> visiting;
        if (!Flatten(name, entries, visiting, done, errors)) continue;
        const Entry& e = entries[name];
        SoundRecipe recipe;
        RecipeReader reader(e.file, errors);
        if (!reader.Read("/" + name, e.json, recipe)) continue;
        // Must match the size Synthesize trims its result to, which is the same product: 0.5 s at
        // 44.1 kHz gives 22050. The clip can thus know its sample count before anything is
        // rendered.
        const auto count = static_cast<size_t>(RecipeLength(recipe) * AudioClip::kSampleRate);
        // Copied out first, because the recipe is moved into the closure below and cannot be read
        // after that.
        const std::string kind = recipe.kind;
        const int voices = recipe.voices;
        const bool spatial = recipe.spatial;
        // The closure owns the recipe, so it can run long after Build has returned, and on another
        // thread.
        auto clip = std::make_unique<AudioClip>(
            name,
            [recipe = std::move(recipe)] { return Synthesize(recipe, AudioClip::kSampleRate); },
            count, AudioClip::kSampleRate);
        clip->SetMixing(kind, voices, spatial);
        // The plain pointer has to be taken before the next line gives the clip away.
        added.push_back(clip.get());
        Assets::Add(AudioClip::kAssetKind, std::move(clip));
    }
    if (gAhead) PrepareLongestFirst(added);
    return static_cast<int>(added.size());
}

}  // namespace

int SoundLibrary::LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors) {
    return Build(LoadJsonFolder(contentFolder + "/sounds", errors), errors);
}

int SoundLibrary::LoadTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                            std::vector<std::string>& errors) {
    // Texts that fail to parse are left out, and the others go to Build in one call so they can
    // extend each other.
    std::vector<std::pair<std::string, Json>> files;
    for (auto& [file, text] : texts) {
        Json j;
        if (ParseJsonText(file, text, j, errors)) files.emplace_back(file, std::move(j));
    }
    return Build(std::move(files), errors);
}

// The path starts empty, so messages read "FILE: /decay: ..." with no sound name. Nothing is
// looked up here, so a base named by "extends" is not merged in.
bool SoundLibrary::ParseRecipe(const std::string& file, const std::string& jsonText,
                               SoundRecipe& out, std::vector<std::string>& errors) {
    Json j;
    if (!ParseJsonText(file, jsonText, j, errors)) return false;
    RecipeReader reader(file, errors);
    return reader.Read("", j, out);
}

void SoundLibrary::SynthesizeAhead() {
    // Raised before the clips are collected, so that loads from here on prepare their own and the
    // loop below need only cover those already registered.
    gAhead = true;
    std::vector<const AudioClip*> clips;
    // The cast relies on assets of this kind being AudioClips, which is what Build adds.
    for (const Asset* a : Assets::All(AudioClip::kAssetKind))
        clips.push_back(static_cast<const AudioClip*>(a));
    PrepareLongestFirst(std::move(clips));
}

namespace {
// Runs while the program's static objects are set up, so RegisterKind has to work that early. The
// clip count is dropped here; problems still reach the caller through errors.
const bool gRegistered = [] {
    Assets::RegisterKind(AudioClip::kAssetKind,
                         [](const std::string& folder, std::vector<std::string>& errors) {
                             SoundLibrary::LoadFolder(folder, errors);
                         });
    return true;
}();
}  // namespace

}  // namespace engine
