#include "engine/platform/prefs.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/json_util.h"
#include "engine/platform/log.h"

// prefs.json holds one entry per key, each tagged with its kind so that an int, a float and
// a string never turn into one another on the way through the file:
//   { "IntroShown": {"int": 1}, "audioListenerVolume": {"float": 0.5}, "crashedPlayerData":
//   {"string": ""} }

namespace engine {
namespace {

using Json = nlohmann::ordered_json;

struct Store {
    bool loaded = false;
    std::string folder;  // the data folder the store was read from
    Json entries = Json::object();
};

Store& TheStore() {
    static Store store;
    return store;
}

std::string PrefsPath(const std::string& folder) {
    return JoinPath(folder, "prefs.json");
}

// JSON has no NaN or infinity; such floats are written as these strings.
bool NonFinite(const std::string& s) {
    return s == "nan" || s == "inf" || s == "-inf";
}

// An entry is an object with exactly one of "int", "float", "string" holding a value of that kind.
bool ValidEntry(const Json& entry) {
    if (!entry.is_object() || entry.size() != 1) return false;
    const std::string& kind = entry.begin().key();
    const Json& value = entry.begin().value();
    if (kind == "int")
        return value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
               value <= std::numeric_limits<int>::max();
    if (kind == "float")
        return value.is_number() || (value.is_string() && NonFinite(value.get<std::string>()));
    if (kind == "string") return value.is_string();
    return false;
}

// Moves a damaged prefs.json out of the way so that the next Save does not destroy what
// may still be read by hand.
void SetAside(const std::string& path) {
    std::string base = path + ".damaged-" + LocalTimeStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    std::filesystem::rename(path, target, ec);
    if (ec)
        Log::Error("Could not set the damaged " + path + " aside: " + ec.message());
    else
        Log::Error("The damaged preferences were kept as " + target);
}

Json ReadEntries(const std::string& path) {
    if (!FileExists(path)) return Json::object();
    std::string error;
    auto text = ReadTextFile(path, &error);
    if (!text) {
        Log::Error("Could not read " + path + ": " + error + "; preferences start empty");
        return Json::object();
    }
    std::string problem;
    std::vector<std::string> parseErrors;
    Json doc;
    if (!ParseJsonText(path, *text, doc, parseErrors)) {
        problem = parseErrors.front();
    } else {
        if (!doc.is_object()) {
            problem = "expected an object of preferences";
        } else {
            for (const auto& [key, entry] : doc.items()) {
                if (!ValidEntry(entry)) {
                    problem = "key '" + key +
                              "': expected {\"int\": n}, {\"float\": x} or {\"string\": \"s\"}";
                    break;
                }
            }
        }
        if (problem.empty()) return doc;
    }
    Log::Error("Preferences file " + path + " is damaged (" + problem +
               "); starting with empty preferences");
    SetAside(path);
    return Json::object();
}

// The store for the current data folder, read from prefs.json on first use and again
// whenever the data folder has changed since.
Store& Loaded() {
    Store& s = TheStore();
    std::string folder = DataFolder();
    if (!s.loaded || s.folder != folder) {
        s.entries = ReadEntries(PrefsPath(folder));
        s.folder = folder;
        s.loaded = true;
    }
    return s;
}

const Json* Find(const std::string& key, const char* kind) {
    Store& s = Loaded();
    auto it = s.entries.find(key);
    if (it == s.entries.end()) return nullptr;
    auto v = it->find(kind);
    return v == it->end() ? nullptr : &*v;
}

void Put(const std::string& key, const char* kind, Json value) {
    Json entry = Json::object();
    entry[kind] = std::move(value);
    Loaded().entries[key] = std::move(entry);
}

}  // namespace

bool Prefs::HasKey(const std::string& key) {
    return Loaded().entries.contains(key);
}

int Prefs::GetInt(const std::string& key, int fallback) {
    const Json* v = Find(key, "int");
    return v ? v->get<int>() : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) {
    const Json* v = Find(key, "float");
    if (!v) return fallback;
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        return s == "inf" ? std::numeric_limits<float>::infinity()
                          : -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v->get<double>());
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
    const Json* v = Find(key, "string");
    return v ? v->get<std::string>() : fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
    Put(key, "int", value);
}
void Prefs::SetFloat(const std::string& key, float value) {
    if (std::isnan(value))
        Put(key, "float", "nan");
    else if (std::isinf(value))
        Put(key, "float", value > 0 ? "inf" : "-inf");
    else
        Put(key, "float", static_cast<double>(value));
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Put(key, "string", value);
}

void Prefs::DeleteKey(const std::string& key) {
    Loaded().entries.erase(key);
}
void Prefs::DeleteAll() {
    Loaded().entries = Json::object();
}

bool Prefs::Save() {
    Store& s = Loaded();
    std::string path = PrefsPath(s.folder);
    std::string error;
    if (!WriteTextFileAtomic(
            path, s.entries.dump(2, ' ', false, Json::error_handler_t::replace) + "\n", &error)) {
        Log::Error("Could not save the preferences to " + path + ": " + error);
        return false;
    }
    return true;
}

void Prefs::Reload() {
    Store& s = TheStore();
    s.loaded = false;
    s.folder.clear();
    s.entries = Json::object();
}

}  // namespace engine
