/*
 * Turns JSON animation files into clips and controllers and adds them to the asset registry.
 * LoadFolder and LoadTexts both hand parsed files to Build, which makes two passes: the clips of
 * the whole set, then the controllers, whose states look clips up by name. A Reader walks the JSON
 * of one file and appends its messages to a shared error list instead of stopping at the first
 * mistake. An asset is added only when reading it appended no error, so a broken clip is dropped
 * while its neighbours still load.
 */
#include "engine/anim/animation_library.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/platform/json_util.h"
#include "engine/render/sprite.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

// Maps a property name in content to the tracks it feeds. A compound name is split: "position"
// with the value [3, 4] becomes a PositionX key of 3 and a PositionY key of 4 at the same time.
// The number of entries also tells Values which shape of value to expect.
struct PropertyName {
    const char* name;
    std::vector<AnimProperty> props;  // one track per entry, fed by the value's components
};
// A name added here has to be added by hand to the list in Track's error message too. The order
// inside props is the order of the value's components: r, g, b, a for "color".
const PropertyName kProperties[] = {
    {"positionX", {AnimProperty::PositionX}},
    {"positionY", {AnimProperty::PositionY}},
    {"position", {AnimProperty::PositionX, AnimProperty::PositionY}},
    {"rotation", {AnimProperty::Rotation}},
    {"scaleX", {AnimProperty::ScaleX}},
    {"scaleY", {AnimProperty::ScaleY}},
    {"scale", {AnimProperty::ScaleX, AnimProperty::ScaleY}},
    {"active", {AnimProperty::Active}},
    {"color",
     {AnimProperty::ColorR, AnimProperty::ColorG, AnimProperty::ColorB, AnimProperty::ColorA}},
    {"alpha", {AnimProperty::ColorA}},
    {"sprite", {AnimProperty::Sprite}},
    {"offsetX", {AnimProperty::OffsetX}},
    {"offsetY", {AnimProperty::OffsetY}},
    {"offset", {AnimProperty::OffsetX, AnimProperty::OffsetY}},
    {"rotationOffset", {AnimProperty::RotationOffset}},
};

// Reads clips and controllers out of one file's JSON. The methods report a mistake through Error
// and carry on where they can, so one load shows many mistakes at once. Clip and Controller then
// compare the length of the error list before and after to decide whether the result may be used.
class Reader {
  public:
    Reader(const std::string& file, std::vector<std::string>& errors)
        : file_(file), errors_(errors) {}

    void Error(const std::string& at, const std::string& what) {
        errors_.push_back(file_ + ": " + at + ": " + what);
    }

    // Number, Bool and String share one contract: on a wrong type they report it, return false and
    // leave out as it was, so a caller that ignores the result keeps the default.
    bool Number(const std::string& at, const Json& v, float& out) {
        if (!v.is_number()) {
            Error(at, "expected a number, got " + JsonTypeName(v));
            return false;
        }
        out = v.get<float>();
        return true;
    }
    bool Bool(const std::string& at, const Json& v, bool& out) {
        if (!v.is_boolean()) {
            Error(at, "expected true or false, got " + JsonTypeName(v));
            return false;
        }
        out = v.get<bool>();
        return true;
    }
    bool String(const std::string& at, const Json& v, std::string& out) {
        if (!v.is_string()) {
            Error(at, "expected a string, got " + JsonTypeName(v));
            return false;
        }
        out = v.get<std::string>();
        return true;
    }
    void Unknown(const std::string& at, const char* expected) {
        Error(at, std::string("unknown key (expected ") + expected + ")");
    }

    // ---------------------------------------------------------------- clips

    std::unique_ptr<AnimationClip> Clip(const std::string& name, const std::string& at,
                                        const Json& j) {
        // The list may already hold errors of other clips or files, so success is judged by growth
        // from this size, not by an empty list.
        size_t before = errors_.size();
        if (!j.is_object()) {
            Error(at, "expected a clip object, got " + JsonTypeName(j));
            return nullptr;
        }
        auto clip = std::make_unique<AnimationClip>();
        clip->SetName(name);
        if (!j.contains("length")) Error(at, "a clip needs a \"length\" in seconds");
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "length") {
                if (Number(k, v, clip->length) && clip->length <= 0)
                    Error(k, "expected a length above 0");
            } else if (key == "loop") {
                Bool(k, v, clip->loop);
            } else if (key == "tracks" || key == "events") {
                if (!v.is_array()) Error(k, "expected a list, got " + JsonTypeName(v));
            } else {
                Unknown(k, "length, loop, tracks, events");
            }
        }
        // Tracks and events are read after the loop above, whatever the order of keys in the file,
        // because both check their times against the clip's length. Read inside the loop, a track
        // written before "length" would be held to the default of 1 second.
        if (j.contains("tracks") && j["tracks"].is_array())
            for (size_t i = 0; i < j["tracks"].size(); ++i)
                Track(at + "/tracks/" + std::to_string(i), j["tracks"][i], *clip);
        if (j.contains("events") && j["events"].is_array()) {
            for (size_t i = 0; i < j["events"].size(); ++i)
                Event(at + "/events/" + std::to_string(i), j["events"][i], *clip);
            // Content may list events in any order, but the clip promises them sorted by time. The
            // stable sort keeps events of equal time in the order they were written.
            std::stable_sort(
                clip->events.begin(), clip->events.end(),
                [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
        }
        return errors_.size() == before ? std::move(clip) : nullptr;
    }

    void Track(const std::string& at, const Json& j, AnimationClip& clip) {
        if (!j.is_object()) return Error(at, "expected a track object, got " + JsonTypeName(j));
        std::string path, property;
        bool constant = false;
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "path")
                String(k, v, path);
            else if (key == "property")
                String(k, v, property);
            else if (key == "interpolation") {
                std::string s;
                if (String(k, v, s)) {
                    if (s == "constant")
                        constant = true;
                    else if (s != "linear")
                        Error(k, "expected \"linear\" or \"constant\", got \"" + s + "\"");
                }
            } else if (key != "keys") {
                Unknown(k, "path, property, keys, interpolation");
            }
        }
        if (!j.contains("path"))
            Error(at, "a track needs a \"path\" (\"\" for the animator's own object)");
        const PropertyName* prop = nullptr;
        for (const PropertyName& p : kProperties)
            if (property == p.name) prop = &p;
        if (!prop) {
            return Error(
                at + "/property",
                "expected one of positionX, positionY, position, rotation, scaleX, scaleY, "
                "scale, active, color, alpha, sprite, offsetX, offsetY, offset, rotationOffset, "
                "got \"" +
                    property + "\"");
        }
        if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
            return Error(at + "/keys", "expected a list of one or more [time, value] keys");
        // The first property speaks for the whole entry: the two discrete ones, active and sprite,
        // stand alone in kProperties, so no entry mixes blending and discrete tracks.
        const bool discrete = IsDiscrete(prop->props.front());
        std::vector<AnimTrack> tracks(prop->props.size());
        for (size_t c = 0; c < tracks.size(); ++c) {
            tracks[c].path = path;
            tracks[c].property = prop->props[c];
        }
        // Starts below the lowest time allowed, so a first key at 0 passes. Equal times pass too,
        // because the test below is t < last: keys [0, 1], [1, 5], [1, 8] make a jump at 1 second,
        // where Sample moves toward 5 and then gives 8.
        float last = -1;
        const Json& keys = j["keys"];
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string k = at + "/keys/" + std::to_string(i);
            const Json& key = keys[i];
            const Json* time = nullptr;
            const Json* value = nullptr;
            // A key holds its value if the property is discrete, the track says "constant" or the
            // key itself does; one of the three is enough.
            bool keyConstant = constant || discrete;
            if (key.is_array() && (key.size() == 2 || key.size() == 3)) {
                time = &key[0];
                value = &key[1];
                if (key.size() == 3) {
                    if (key[2] == "constant")
                        keyConstant = true;
                    else if (key[2] != "linear")
                        Error(k + "/2", "expected \"linear\" or \"constant\"");
                }
            } else if (key.is_object() && key.contains("time") && key.contains("value")) {
                time = &key["time"];
                value = &key["value"];
                if (key.contains("constant")) {
                    bool b = false;
                    if (Bool(k + "/constant", key["constant"], b) && b) keyConstant = true;
                }
            } else {
                Error(k, "expected [time, value] or {\"time\": t, \"value\": v}");
                continue;
            }
            float t = 0;
            if (!Number(k + "/time", *time, t)) continue;
            // The small tolerance lets a key at the very end survive rounding: in a clip of length
            // 0.5, a time of 0.50005 is accepted and 0.51 is refused.
            if (t < 0 || t > clip.length + 1e-4f) {
                Error(k, "the key's time " + Json(t).dump() + " lies outside the clip (0 to " +
                             Json(clip.length).dump() + ")");
                continue;
            }
            if (t < last) {
                Error(k, "keys must be in time order");
                continue;
            }
            last = t;
            std::vector<float> values;
            // Values has reported the error itself when it returns false. On success it leaves
            // exactly one number per track, which values[c] below relies on.
            if (!Values(k + "/value", *value, prop->props.front(), prop->props.size(), values))
                continue;
            for (size_t c = 0; c < tracks.size(); ++c)
                tracks[c].keys.push_back({t, values[c], keyConstant});
        }
        for (AnimTrack& t : tracks) clip.tracks.push_back(std::move(t));
    }

    // The value of a key as one number per track.
    bool Values(const std::string& at, const Json& v, AnimProperty first, size_t count,
                std::vector<float>& out) {
        // Active and sprite are told apart by property, the rest by how many tracks the name
        // feeds: four means a colour, two an [x, y] pair, one a plain number. A new compound
        // property of two or four parts would therefore be read in one of these shapes. A refused
        // value leaves out empty, which the size test at the end turns into false.
        out.clear();
        if (first == AnimProperty::Active) {
            if (v.is_boolean())
                out.push_back(v.get<bool>() ? 1.0f : 0.0f);
            else if (v.is_number())
                out.push_back(v.get<float>() != 0 ? 1.0f : 0.0f);
            else
                Error(at, "expected true or false, got " + JsonTypeName(v));
        } else if (first == AnimProperty::Sprite) {
            if (v.is_null()) {
                out.push_back(0);
            } else if (v.is_string()) {
                // The sprite's number travels as a float key. Floats hold whole numbers exactly up
                // to 16,777,216, so below that it converts back unchanged. Sprite keys are also
                // constant, which keeps Sample from blending two numbers into that of an unrelated
                // sprite.
                const Sprite* s = Sprite::Find(v.get<std::string>());
                if (!s)
                    Error(at, "no sprite named '" + v.get<std::string>() + "'");
                else
                    out.push_back(static_cast<float>(InternSprite(s)));
            } else {
                Error(at, "expected the name of a sprite or null, got " + JsonTypeName(v));
            }
        } else if (count == 4) {
            Color c;
            if (v.is_string()) {
                if (!ParseColor(v.get<std::string>().c_str(), c))
                    Error(at, "expected a colour (\"#rrggbb\", \"#rrggbbaa\" or a name), got " +
                                  v.dump());
                else
                    out = {c.r, c.g, c.b, c.a};
            } else if (v.is_array() && (v.size() == 3 || v.size() == 4) &&
                       std::all_of(v.begin(), v.end(),
                                   [](const Json& x) { return x.is_number(); })) {
                for (const Json& x : v) out.push_back(x.get<float>());
                // Three components get an alpha of 1: [1, 0.5, 0] is stored as 1, 0.5, 0, 1.
                if (out.size() == 3) out.push_back(1);
            } else {
                Error(at,
                      "expected a colour (\"#rrggbb\" or [r, g, b, a]), got " + JsonTypeName(v));
            }
        } else if (count == 2) {
            if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
                out = {v[0].get<float>(), v[1].get<float>()};
            else
                Error(at, "expected [x, y], got " + JsonTypeName(v));
        } else {
            float f = 0;
            if (Number(at, v, f)) out.push_back(f);
        }
        return out.size() == count;
    }

    // Reads one event. It is appended even after an error, which has no effect because Clip drops
    // the whole clip once the error list has grown.
    void Event(const std::string& at, const Json& j, AnimationClip& clip) {
        if (!j.is_object()) return Error(at, "expected an event object, got " + JsonTypeName(j));
        AnimEvent e;
        bool hasTime = false, hasMethod = false;
        // The keys arg, sound and object all supply the event's single argument, so they are
        // counted and more than one is refused: "arg" together with "sound" counts 2, and the
        // later of them has already overwritten e.arg. None at all is accepted.
        int args = 0;
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "time") {
                hasTime = Number(k, v, e.time);
                if (hasTime && (e.time < 0 || e.time > clip.length + 1e-4f))
                    Error(k, "the event's time lies outside the clip (0 to " +
                                 Json(clip.length).dump() + ")");
            } else if (key == "method") {
                hasMethod = String(k, v, e.method);
            } else if (key == "arg") {
                ++args;
                if (v.is_number())
                    e.arg = Arg::Number(v.get<float>());
                else if (v.is_boolean())
                    e.arg = Arg::Number(v.get<bool>() ? 1.0f : 0.0f);
                else if (v.is_string())
                    e.arg = Arg::String(v.get<std::string>());
                else
                    Error(k, "expected a number, true/false or a string, got " + JsonTypeName(v));
            } else if (key == "sound") {
                ++args;
                std::string s;
                if (String(k, v, s)) {
                    const AudioClip* a = AudioClip::Find(s);
                    if (!a) Error(k, "no sound named '" + s + "'");
                    e.arg = Arg::FromAsset(a);
                }
            } else if (key == "object") {
                ++args;
                if (String(k, v, e.objectPath)) e.hasObject = true;
            } else {
                Unknown(k, "time, method, arg, sound, object");
            }
        }
        if (!hasTime) Error(at, "an event needs a \"time\"");
        if (!hasMethod) Error(at, "an event needs a \"method\"");
        if (args > 1) Error(at, "an event takes one of arg, sound and object");
        clip.events.push_back(std::move(e));
    }

    // ---------------------------------------------------------------- controllers

    std::unique_ptr<AnimatorController> Controller(const std::string& name, const std::string& at,
                                                   const Json& j) {
        size_t before = errors_.size();
        if (!j.is_object()) {
            Error(at, "expected a controller object, got " + JsonTypeName(j));
            return nullptr;
        }
        auto c = std::make_unique<AnimatorController>();
        c->SetName(name);
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "writeDefaults")
                Bool(k, v, c->writeDefaults);
            else if (key != "parameters" && key != "states" && key != "transitions" &&
                     key != "defaultState")
                Unknown(k, "parameters, states, defaultState, transitions, writeDefaults");
        }
        // The order from here on is fixed by lookups: states search the parameters for
        // "speedParameter", and transitions search both states and parameters. What they store are
        // indexes, so neither list may be reordered while reading goes on.
        if (j.contains("parameters")) Parameters(at + "/parameters", j["parameters"], *c);
        if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
            Error(at + "/states", "expected an object of one or more states by name");
            return nullptr;
        }
        for (auto& [sname, sv] : j["states"].items()) State(at + "/states/" + sname, sname, sv, *c);
        if (j.contains("defaultState")) {
            std::string d;
            if (String(at + "/defaultState", j["defaultState"], d)) {
                c->defaultState = c->FindState(d);
                if (c->defaultState < 0) {
                    Error(at + "/defaultState", "no state named '" + d + "'");
                    c->defaultState = 0;
                }
            }
        }
        if (j.contains("transitions")) {
            const Json& t = j["transitions"];
            if (!t.is_array())
                Error(at + "/transitions", "expected a list, got " + JsonTypeName(t));
            else
                for (size_t i = 0; i < t.size(); ++i)
                    Transition(at + "/transitions/" + std::to_string(i), t[i], *c);
        }
        // Finalize runs only when all names were resolved, so it does not meet an index left
        // negative by a failed lookup.
        if (errors_.size() != before) return nullptr;
        c->Finalize();
        return c;
    }

    // Accepts a short and a long form: "speed": "float", or "speed": {"type": "float", "default":
    // 1}. Both end in the same type check, where a long form without "type" fails because the
    // string is still empty. Defaults are kept as floats, so true becomes 1.
    void Parameters(const std::string& at, const Json& j, AnimatorController& c) {
        if (!j.is_object())
            return Error(at, "expected an object of parameters by name, got " + JsonTypeName(j));
        for (auto& [pname, v] : j.items()) {
            std::string k = at + "/" + pname;
            AnimParameter p;
            p.name = pname;
            std::string type;
            if (v.is_string()) {
                type = v.get<std::string>();
            } else if (v.is_object()) {
                for (auto& [key, x] : v.items()) {
                    if (key == "type")
                        String(k + "/type", x, type);
                    else if (key == "default") {
                        if (x.is_boolean())
                            p.defaultValue = x.get<bool>() ? 1.0f : 0.0f;
                        else
                            Number(k + "/default", x, p.defaultValue);
                    } else
                        Unknown(k + "/" + key, "type, default");
                }
            } else {
                Error(k,
                      "expected a type (\"float\", \"int\", \"bool\", \"trigger\") or {\"type\", "
                      "\"default\"}");
                continue;
            }
            if (type == "float")
                p.type = AnimParamType::Float;
            else if (type == "int")
                p.type = AnimParamType::Int;
            else if (type == "bool")
                p.type = AnimParamType::Bool;
            else if (type == "trigger")
                p.type = AnimParamType::Trigger;
            else {
                Error(k, "expected the type float, int, bool or trigger, got \"" + type + "\"");
                continue;
            }
            c.parameters.push_back(p);
        }
    }

    void State(const std::string& at, const std::string& name, const Json& j,
               AnimatorController& c) {
        if (name == "Any")
            return Error(at,
                         "\"Any\" stands for any state in transitions; name the state otherwise");
        AnimState s;
        s.name = name;
        if (!j.is_object()) return Error(at, "expected a state object, got " + JsonTypeName(j));
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "clip") {
                std::string clip;
                if (String(k, v, clip)) {
                    // Clips from the whole set of files can be found here, because Build adds them
                    // before it reads a controller. A clip refused in that first pass was not
                    // added, so a state that uses it can report an error too.
                    s.clip = AnimationClip::Find(clip);
                    if (!s.clip) Error(k, "no clip named '" + clip + "'");
                }
            } else if (key == "speed") {
                Number(k, v, s.speed);
            } else if (key == "speedParameter") {
                std::string p;
                if (String(k, v, p)) {
                    s.speedParameter = c.FindParameter(p);
                    // The index test has to stay first: it keeps a failed lookup from indexing the
                    // parameters with a negative number.
                    if (s.speedParameter < 0 ||
                        c.parameters[s.speedParameter].type != AnimParamType::Float)
                        Error(k, "no float parameter named '" + p + "'");
                }
            } else {
                Unknown(k, "clip, speed, speedParameter");
            }
        }
        // A state with a faulty clip or speed is still added, so transitions that name it resolve
        // and do not pile up further errors.
        c.states.push_back(std::move(s));
    }

    // Gathers the keys first and resolves "from" and "to" after the loop, so their order does not
    // matter and a missing name, left empty, is looked up and reported like an unknown one.
    // Conditions can be resolved inside the loop because the parameters are complete by now.
    void Transition(const std::string& at, const Json& j, AnimatorController& c) {
        if (!j.is_object())
            return Error(at, "expected a transition object, got " + JsonTypeName(j));
        AnimTransition t;
        std::string from, to;
        for (auto& [key, v] : j.items()) {
            std::string k = at + "/" + key;
            if (key == "from")
                String(k, v, from);
            else if (key == "to")
                String(k, v, to);
            else if (key == "exitTime") {
                // The flag tells an exit time of 0 apart from none at all.
                if (Number(k, v, t.exitTime)) t.hasExitTime = true;
                if (t.exitTime < 0) Error(k, "expected an exit time of 0 or more");
            } else if (key == "duration") {
                if (Number(k, v, t.duration) && t.duration < 0)
                    Error(k, "expected a duration of 0 or more");
            } else if (key == "offset")
                Number(k, v, t.offset);
            else if (key == "canTransitionToSelf")
                Bool(k, v, t.canTransitionToSelf);
            else if (key == "when") {
                if (!v.is_array())
                    Error(k, "expected a list of conditions, got " + JsonTypeName(v));
                else
                    for (size_t i = 0; i < v.size(); ++i)
                        Condition(k + "/" + std::to_string(i), v[i], c, t);
            } else
                Unknown(k, "from, to, when, exitTime, duration, offset, canTransitionToSelf");
        }
        // Here -1 marks a transition out of any state. FindState also gives a negative number when
        // it finds nothing, so "Any" is handled first and a negative result in the next branch is
        // an error. State refuses "Any" as a name, which keeps the two meanings apart.
        if (from == "Any")
            t.from = -1;
        else if ((t.from = c.FindState(from)) < 0)
            Error(at + "/from", "no state named '" + from + "' (or \"Any\")");
        if ((t.to = c.FindState(to)) < 0) Error(at + "/to", "no state named '" + to + "'");
        if (t.conditions.empty() && !t.hasExitTime)
            Error(at,
                  "a transition needs conditions (\"when\") or an \"exitTime\", or it would fire "
                  "every frame");
        if (t.from >= 0 && j.contains("canTransitionToSelf"))
            Error(at + "/canTransitionToSelf", "only transitions from \"Any\" have it");
        c.transitions.push_back(std::move(t));
    }

    // Turns one condition into a parameter index, a test and a threshold. "jump" alone means If,
    // ["jump", "IfNot"] names the test, and ["speed", "Greater", 2] adds the number. The condition
    // is appended only after passing the checks, so an early return leaves the transition
    // unchanged.
    void Condition(const std::string& at, const Json& j, const AnimatorController& c,
                   AnimTransition& t) {
        std::string param, mode = "If";
        float threshold = 0;
        if (j.is_string()) {
            param = j.get<std::string>();
        } else if (j.is_array() && !j.empty() && j[0].is_string() && j.size() <= 3) {
            param = j[0].get<std::string>();
            if (j.size() >= 2 && !String(at + "/1", j[1], mode)) return;
            if (j.size() == 3 && !Number(at + "/2", j[2], threshold)) return;
        } else {
            return Error(
                at,
                "expected \"param\", [\"param\", \"IfNot\"] or [\"param\", \"Greater\", number]");
        }
        AnimCondition cond;
        cond.threshold = threshold;
        cond.parameter = c.FindParameter(param);
        if (cond.parameter < 0) return Error(at, "no parameter named '" + param + "'");
        AnimParamType type = c.parameters[cond.parameter].type;
        static const std::pair<const char*, AnimConditionMode> kModes[] = {
            {"Greater", AnimConditionMode::Greater}, {"Less", AnimConditionMode::Less},
            {"Equals", AnimConditionMode::Equals},   {"NotEqual", AnimConditionMode::NotEqual},
            {"If", AnimConditionMode::If},           {"IfNot", AnimConditionMode::IfNot}};
        bool known = false;
        for (auto& [n, m] : kModes)
            if (mode == n) {
                cond.mode = m;
                known = true;
            }
        if (!known)
            return Error(at,
                         "expected the test Greater, Less, Equals, NotEqual, If or IfNot, got \"" +
                             mode + "\"");
        // Float takes Greater and Less; int takes those plus Equals and NotEqual; bool and trigger
        // take If and IfNot. So ["speed", "Equals", 2] is refused for a float and accepted for an
        // int.
        bool numeric = type == AnimParamType::Float || type == AnimParamType::Int;
        bool fits =
            numeric ? (cond.mode == AnimConditionMode::Greater ||
                       cond.mode == AnimConditionMode::Less ||
                       (type == AnimParamType::Int && (cond.mode == AnimConditionMode::Equals ||
                                                       cond.mode == AnimConditionMode::NotEqual)))
                    : (cond.mode == AnimConditionMode::If || cond.mode == AnimConditionMode::IfNot);
        if (!fits)
            return Error(at, "the test " + mode + " does not fit the " + ParamTypeName(type) +
                                 " parameter '" + param + "'");
        // Without this, ["speed", "Greater"] would quietly compare with the initial threshold of
        // 0. A plain string does not get this far with a numeric parameter, because its test is
        // If, which was refused just above.
        if (numeric && j.is_array() && j.size() != 3)
            return Error(at, "expected [\"" + param + "\", \"" + mode + "\", number]");
        t.conditions.push_back(cond);
    }

    static std::string ParamTypeName(AnimParamType t) {
        switch (t) {
            case AnimParamType::Float:
                return "float";
            case AnimParamType::Int:
                return "int";
            case AnimParamType::Bool:
                return "bool";
            case AnimParamType::Trigger:
                return "trigger";
        }
        return "?";
    }

  private:
    std::string file_;
    // Refers to the caller's list, which the Readers of one load share and which has to outlive
    // them.
    std::vector<std::string>& errors_;
};

// Builds assets from a set of parsed files and returns how many clips and controllers were added.
// A bad file or entry is reported and skipped, so a count above 0 does not mean that the load had
// no errors.
int Build(const std::vector<std::pair<std::string, Json>>& files,
          std::vector<std::string>& errors) {
    int added = 0;
    // Names are compared across the files of this call, separately for clips and controllers, so a
    // clip and a controller may share a name. The sets start empty on the next call.
    std::set<std::string> clipNames, controllerNames;
    // Every file's clips first: controllers may name clips of any file.
    for (const auto& [file, json] : files) {
        Reader r(file, errors);
        if (!json.is_object()) {
            r.Error("/", "expected an object with \"clips\" and \"controllers\", got " +
                             JsonTypeName(json));
            continue;
        }
        for (auto& [key, v] : json.items())
            if (key != "clips" && key != "controllers") r.Unknown("/" + key, "clips, controllers");
        if (!json.contains("clips")) continue;
        const Json& clips = json["clips"];
        if (!clips.is_object()) {
            r.Error("/clips", "expected an object of clips by name, got " + JsonTypeName(clips));
            continue;
        }
        for (auto& [name, v] : clips.items()) {
            // The name is claimed before the clip is read, so the first entry counts even if it is
            // then refused: with a faulty "Walk" in one file, a "Walk" in a later file is still
            // reported as a duplicate.
            if (!clipNames.insert(name).second) {
                r.Error("/clips/" + name, "a clip of this name is already loaded");
                continue;
            }
            if (auto clip = r.Clip(name, "/clips/" + name, v)) {
                Assets::Add(AnimationClip::kAssetKind, std::move(clip));
                ++added;
            }
        }
    }
    // Files that are not objects and unknown top-level keys were reported in the first pass, so
    // this one passes over them silently.
    for (const auto& [file, json] : files) {
        if (!json.is_object() || !json.contains("controllers")) continue;
        Reader r(file, errors);
        const Json& controllers = json["controllers"];
        if (!controllers.is_object()) {
            r.Error("/controllers",
                    "expected an object of controllers by name, got " + JsonTypeName(controllers));
            continue;
        }
        for (auto& [name, v] : controllers.items()) {
            if (!controllerNames.insert(name).second) {
                r.Error("/controllers/" + name, "a controller of this name is already loaded");
                continue;
            }
            if (auto c = r.Controller(name, "/controllers/" + name, v)) {
                Assets::Add(AnimatorController::kAssetKind, std::move(c));
                ++added;
            }
        }
    }
    return added;
}

}  // namespace

int AnimationLibrary::LoadFolder(const std::string& contentFolder,
                                 std::vector<std::string>& errors) {
    return Build(LoadJsonFolder(contentFolder + "/animations", errors), errors);
}

// Works from texts in memory, each paired with the name to use in messages. A text that does not
// parse is left out and the rest are built together, so a controller in one text can use a clip
// from another.
int AnimationLibrary::LoadTexts(const std::vector<std::pair<std::string, std::string>>& texts,
                                std::vector<std::string>& errors) {
    std::vector<std::pair<std::string, Json>> files;
    for (auto& [file, text] : texts) {
        Json j;
        if (ParseJsonText(file, text, j, errors)) files.emplace_back(file, std::move(j));
    }
    return Build(files, errors);
}

namespace {
// After sprites and sounds (stage 0), which clips name.
const bool gRegistered = [] {
    // The surrounding lambda runs when gRegistered is initialised, normally before main, so no
    // start-up code has to call it. Controllers are not registered separately here: loading the
    // clip kind reads whole files and adds both. The returned count is dropped, and problems go
    // back through the error list.
    Assets::RegisterKind(
        AnimationClip::kAssetKind,
        [](const std::string& folder, std::vector<std::string>& errors) {
            AnimationLibrary::LoadFolder(folder, errors);
        },
        1);
    return true;
}();
}  // namespace

}  // namespace engine
