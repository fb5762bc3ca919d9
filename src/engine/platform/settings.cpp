#include "engine/platform/settings.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"

// The defaults in content/settings.json name every setting there is and give its kind; an
// override file may only change values, never invent keys or change a value's kind.

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

Json& Values() {
    static Json values = Json::object();
    return values;
}

// nlohmann reports the last byte it read. When a whole token was read and was not the one
// expected ("unexpected string literal"), point at the start of that token instead, which is
// where a reader looks for the mistake.
size_t TokenStart(const std::string& text, size_t offset, const std::string& what) {
    if (offset >= text.size() || what.find(" - unexpected ") == std::string::npos) return offset;
    char c = text[offset];
    if (c == '"') {
        for (size_t i = offset; i-- > 0;) {
            if (text[i] != '"') continue;
            size_t slashes = 0;
            for (size_t j = i; j-- > 0 && text[j] == '\\';) ++slashes;
            if (slashes % 2 == 0) return i;
        }
        return offset;
    }
    auto partOfWord = [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '+' || ch == '-';
    };
    if (!partOfWord(c)) return offset;
    while (offset > 0 && partOfWord(text[offset - 1])) --offset;
    return offset;
}

// "FILE:LINE:COLUMN: what" for a parse error at the 1-based byte position nlohmann reports.
std::string ParseErrorLine(const std::string& file, const std::string& text,
                           const Json::parse_error& e) {
    // nlohmann's text is "[json.exception.parse_error.101] parse error at line L, column C: what".
    std::string what = e.what();
    if (auto pos = what.find("column "); pos != std::string::npos) {
        if (auto colon = what.find(": ", pos); colon != std::string::npos)
            what = what.substr(colon + 2);
    }
    size_t offset = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
    offset = TokenStart(text, offset, what);
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    size_t column = offset - lineStart + 1;
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what;
}

// Reads and parses one settings file (comments allowed). False with one error line when it
// cannot be read, does not parse, or is not an object.
bool ReadSettingsFile(const std::string& file, Json* out, std::vector<std::string>& errors) {
    std::string reason;
    auto text = ReadTextFile(file, &reason);
    if (!text) {
        errors.push_back(file + ": cannot be read (" + reason + ")");
        return false;
    }
    try {
        *out = Json::parse(*text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::parse_error& e) {
        errors.push_back(ParseErrorLine(file, *text, e));
        return false;
    }
    if (!out->is_object()) {
        errors.push_back(file + ": expected an object of settings ({ \"key\": value, ... })");
        return false;
    }
    return true;
}

const char* Expected(const Json& def) {
    if (def.is_string()) return "a string";
    if (def.is_boolean()) return "true or false";
    if (def.is_number_integer()) return "a whole number";
    if (def.is_number()) return "a number";
    if (def.is_array()) return "a list";
    if (def.is_object()) return "an object";
    return "a value";
}

bool SameKind(const Json& def, const Json& value) {
    if (def.is_null()) return true;
    if (def.is_number_integer()) return value.is_number_integer();
    if (def.is_number()) return value.is_number();
    return def.type() == value.type();
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            char ca = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i - 1])));
            char cb = static_cast<char>(std::tolower(static_cast<unsigned char>(b[j - 1])));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (ca == cb ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string UnknownKeyLine(const std::string& file, const std::string& key, const Json& defaults) {
    std::string best;
    size_t bestDistance = 3;  // suggest only close spellings
    for (const auto& [known, value] : defaults.items()) {
        size_t d = EditDistance(key, known);
        if (d < bestDistance) {
            bestDistance = d;
            best = known;
        }
    }
    std::string line = file + ": key '" + key + "': not a known setting";
    if (!best.empty()) line += " (did you mean '" + best + "'?)";
    return line;
}

}  // namespace

bool Settings::Load(const std::string& contentFolder, const std::string& configFile,
                    std::vector<std::string>* errors) {
    std::vector<std::string> found;
    Json defaults = Json::object();
    std::string defaultsFile = JoinPath(contentFolder, "settings.json");
    bool haveDefaults = ReadSettingsFile(defaultsFile, &defaults, found);

    std::string overrideFile = configFile;
    if (overrideFile.empty()) {
        std::string inData = JoinPath(DataFolder(), "settings.json");
        if (FileExists(inData)) overrideFile = inData;
    }
    Json values = defaults;
    Json overrides;
    if (!overrideFile.empty() && ReadSettingsFile(overrideFile, &overrides, found)) {
        for (const auto& [key, value] : overrides.items()) {
            auto def = defaults.find(key);
            if (!haveDefaults) {
                values[key] = value;  // nothing to check against; the defaults' error is reported
            } else if (def == defaults.end()) {
                found.push_back(UnknownKeyLine(overrideFile, key, defaults));
            } else if (!SameKind(*def, value)) {
                found.push_back(overrideFile + ": key '" + key + "': expected " + Expected(*def));
            } else {
                values[key] = value;
            }
        }
    }
    Values() = std::move(values);
    if (errors) errors->insert(errors->end(), found.begin(), found.end());
    return found.empty();
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Settings::GetInt(const std::string& key, int fallback) {
    auto it = Values().find(key);
    if (it == Values().end() || !it->is_number_integer()) return fallback;
    if (*it < std::numeric_limits<int>::min() || *it > std::numeric_limits<int>::max())
        return fallback;
    return it->get<int>();
}

float Settings::GetFloat(const std::string& key, float fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_number() ? it->get<float>() : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) {
    auto it = Values().find(key);
    return it != Values().end() && it->is_boolean() ? it->get<bool>() : fallback;
}

bool Settings::Has(const std::string& key) {
    return Values().contains(key);
}

void Settings::SetString(const std::string& key, const std::string& value) {
    Values()[key] = value;
}
void Settings::SetInt(const std::string& key, int value) {
    Values()[key] = value;
}
void Settings::SetFloat(const std::string& key, float value) {
    Values()[key] = value;
}
void Settings::SetBool(const std::string& key, bool value) {
    Values()[key] = value;
}
void Settings::Reset() {
    Values() = Json::object();
}

}  // namespace engine
