/*
 * Loads settings into one JSON object shared by the whole program and answers typed lookups from
 * it. Load reads the defaults file, separates number ranges from default values, lays the accepted
 * entries of at most one override file on top, and only then replaces the shared object. Problems
 * become message lines and do not stop the load, so a refused override leaves its default in
 * force. Getters and setters work on that same object; until a Load or a setter fills it, lookups
 * give the caller's fallback.
 */
#include "engine/platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/json_util.h"
#include "engine/platform/spelling.h"

// The defaults in content/settings.json name every setting there is and give its kind; an
// override file may only change values, never invent keys or change a value's kind. A number
// setting is written with its range beside its default ({"default": 1280, "range": [320, 7680]})
// and an override outside that range is refused.

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

// Created on the first call, so a lookup made before Load finds an empty object.
Json& Values() {
    static Json values = Json::object();
    return values;
}

// Both ends are allowed values. Bounds are doubles for whole-number settings too.
struct Range {
    double min = 0, max = 0;
};

// One settings file as read: its text (for positions in messages) and its document.
struct SettingsFile {
    std::string path;
    std::string text;
    Json doc;
    // Finds the position by scanning text again, so text must stay exactly as it was parsed.
    std::string Where(const std::string& key) const { return JsonMemberWhere(path, text, key); }
};

// Reads and parses one settings file (comments allowed) with the reader content uses. False
// with one error line when it cannot be read, does not parse, or is not an object.
bool ReadSettingsFile(const std::string& file, SettingsFile& out,
                      std::vector<std::string>& errors) {
    out.path = file;
    std::string reason;
    auto text = ReadTextFile(file, &reason);
    if (!text) {
        errors.push_back(file + ": cannot be read (" + reason + ")");
        return false;
    }
    out.text = std::move(*text);
    if (!ParseJsonText(file, out.text, out.doc, errors)) return false;
    if (!out.doc.is_object()) {
        errors.push_back(file + ": expected an object of settings ({ \"key\": value, ... })");
        return false;
    }
    return true;
}

// Whole values print without a fraction, 320.0 as "320" where dump() would give "320.0"; 0.5 goes
// through dump(). The 1e15 limit keeps the cast to long long in range.
std::string NumberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    Json j = v;
    return j.dump();
}

// Splits {"default": v, "range": [min, max]} into the default and its range; every number
// setting needs one. Problems name the defaults file and the position.
bool TakeDefaults(const SettingsFile& file, Json& defaults, std::map<std::string, Range>& ranges,
                  std::vector<std::string>& errors) {
    bool ok = true;
    defaults = Json::object();
    for (const auto& [key, value] : file.doc.items()) {
        // A value without a "default" member is itself the default, so a setting whose default is
        // an object can be written plainly.
        Json def = value;
        const Json* range = nullptr;
        if (value.is_object() && value.contains("default")) {
            def = value["default"];
            if (value.contains("range")) range = &value["range"];
        }
        if (range) {
            // The order matters: get<double>() throws on a value that is not a number, so kinds
            // and size are tested before any comparison.
            if (!def.is_number() || !range->is_array() || range->size() != 2 ||
                !(*range)[0].is_number() || !(*range)[1].is_number() ||
                (*range)[0].get<double>() > (*range)[1].get<double>() ||
                def.get<double>() < (*range)[0].get<double>() ||
                def.get<double>() > (*range)[1].get<double>()) {
                errors.push_back(file.Where(key) + ": key '" + key +
                                 "': expected a number default with a range [min, max] that "
                                 "holds it");
                ok = false;
                // The key stays out of defaults, so an override of it is reported as unknown as
                // well. A number that merely lacks a range is reported but still kept as a
                // default.
                continue;
            }
            ranges[key] = {(*range)[0].get<double>(), (*range)[1].get<double>()};
        } else if (def.is_number()) {
            errors.push_back(file.Where(key) + ": key '" + key +
                             "': a number setting needs its range beside the default, as "
                             "{\"default\": " +
                             def.dump() + ", \"range\": [min, max]}");
            ok = false;
        }
        defaults[key] = def;
    }
    return ok;
}

// The whole-number test must precede is_number(), which is true for integers as well.
const char* Expected(const Json& def) {
    if (def.is_string()) return "a string";
    if (def.is_boolean()) return "true or false";
    if (def.is_number_integer()) return "a whole number";
    if (def.is_number()) return "a number";
    if (def.is_array()) return "a list";
    if (def.is_object()) return "an object";
    return "a value";
}

// Comparing type() alone would not do for numbers: the parser stores 5 as unsigned and -5 as
// signed, yet both are whole numbers. A whole-number default refuses 2.0, a fractional one accepts
// 2, and a null default accepts any kind.
bool SameKind(const Json& def, const Json& value) {
    if (def.is_null()) return true;
    if (def.is_number_integer()) return value.is_number_integer();
    if (def.is_number()) return value.is_number();
    return def.type() == value.type();
}

// A key as the messages show it: control characters (a "\n" in the file's key) as they are
// written in JSON, so that every message stays one line.
std::string KeyText(const std::string& key) {
    std::string out;
    for (char ch : key) {
        // Through unsigned char, UTF-8 bytes from 0x80 up are not taken for negative values below
        // 0x20 and pass unchanged.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string UnknownKeyLine(const std::string& where, const std::string& key, const Json& defaults) {
    std::vector<std::string> known;
    for (const auto& [name, value] : defaults.items()) known.push_back(name);
    const std::string best = ClosestName(key, known);
    std::string line = where + ": key '" + KeyText(key) + "': not a known setting";
    if (!best.empty()) line += " (did you mean '" + best + "'?)";
    return line;
}

}  // namespace

// The new values are installed even when false is returned, and they replace everything set
// earlier through the setters.
bool Settings::Load(const std::string& contentFolder, const std::string& configFile,
                    std::vector<std::string>* errors) {
    std::vector<std::string> found;
    SettingsFile defaultsFile;
    Json defaults = Json::object();
    std::map<std::string, Range> ranges;
    bool haveDefaults =
        ReadSettingsFile(JoinPath(contentFolder, "settings.json"), defaultsFile, found);
    // The result can be ignored because each problem also adds a line to found, which decides what
    // Load returns.
    if (haveDefaults) TakeDefaults(defaultsFile, defaults, ranges, found);

    std::string overridePath = configFile;
    // A file named by the caller must be readable, or an error is reported; the one in the data
    // folder is optional and is looked for only when no name was given.
    if (overridePath.empty()) {
        std::string inData = JoinPath(DataFolder(), "settings.json");
        std::error_code ec;
        if (FileExists(inData))
            overridePath = inData;
        else if (std::filesystem::exists(inData, ec))  // a folder or a device of that name
            found.push_back(inData +
                            ": is not a file; remove it, or put a settings file of that name "
                            "there (the game's defaults need none)");
    }
    Json values = defaults;
    SettingsFile overrides;
    if (!overridePath.empty() && ReadSettingsFile(overridePath, overrides, found)) {
        // Overrides hold plain values; the {"default": ...} form is not unwrapped here.
        for (const auto& [key, value] : overrides.doc.items()) {
            auto def = defaults.find(key);
            if (!haveDefaults) {
                values[key] = value;  // nothing to check against; the defaults' error is reported
                continue;
            }
            if (def == defaults.end()) {
                found.push_back(UnknownKeyLine(overrides.Where(key), key, defaults));
                continue;
            }
            auto range = ranges.find(key);
            std::string expected = Expected(*def);
            if (range != ranges.end())
                expected += " from " + NumberText(range->second.min) + " to " +
                            NumberText(range->second.max);
            // Kind comes before range: only number defaults have ranges, so a value that passes is
            // a number and get<double>() cannot throw. With default 1280 and range [320, 7680], an
            // override of 100 gives "expected a whole number from 320 to 7680, got 100" and 1280
            // stays.
            if (!SameKind(*def, value)) {
                found.push_back(overrides.Where(key) + ": key '" + key + "': expected " + expected +
                                ", got " + value.dump());
            } else if (range != ranges.end() && (value.get<double>() < range->second.min ||
                                                 value.get<double>() > range->second.max)) {
                found.push_back(overrides.Where(key) + ": key '" + key + "': expected " + expected +
                                ", got " + value.dump());
            } else {
                values[key] = value;
            }
        }
    }
    Values() = std::move(values);
    // Lines are appended after those the caller already has; the return value counts only this
    // call's problems.
    if (errors) errors->insert(errors->end(), found.begin(), found.end());
    return found.empty();
}
std::string Settings::GetString(const std::string& key, const std::string& fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_string() ? it->get<std::string>() : fallback;
}

// A fractional number such as 3.0 gives the fallback, and so does 3000000000, which does not fit
// an int.
int Settings::GetInt(const std::string& key, int fallback) {
    auto it = Values().find(key);
    if (it == Values().end() || !it->is_number_integer()) return fallback;
    if (*it < std::numeric_limits<int>::min() || *it > std::numeric_limits<int>::max())
        return fallback;
    return it->get<int>();
}

// Whole numbers are accepted too and converted.
float Settings::GetFloat(const std::string& key, float fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_number() ? it->get<float>() : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// True whatever the kind, so a getter of another kind may still return its fallback.
bool Settings::Has(const std::string& key) {
    return Values().contains(key);
}

// The setters check neither kind nor range, add absent keys and change memory only.
void Settings::SetString(const std::string& key, const std::string& value) {
    Values()[key] = value;
}
void Settings::SetInt(const std::string& key, int value) {
    Values()[key] = value;
}
// Kept as a floating-point number, so GetInt gives its fallback even after storing 2.0f.
void Settings::SetFloat(const std::string& key, float value) {
    Values()[key] = value;
}
void Settings::SetBool(const std::string& key, bool value) {
    Values()[key] = value;
}
// Drops the defaults too, not just the overrides.
void Settings::Reset() {
    Values() = Json::object();
}

}  // namespace engine
