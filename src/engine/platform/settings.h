#pragma once
// Game settings: defaults from content/settings.json, overridden by settings.json in the data
// folder, or by the file given with --config. Unknown keys and wrongly typed values are reported
// with the file and key and the default is kept.
#include <string>
#include <vector>

namespace engine {

class Settings {
  public:
    // Loads the defaults and the override file; returns false and fills errors (one clear line
    // each, naming the file and the position) when a file exists but is malformed.
    static bool Load(const std::string& contentFolder, const std::string& configFile,
                     std::vector<std::string>* errors);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static bool GetBool(const std::string& key, bool fallback = false);
    static bool Has(const std::string& key);
    // Sets a value for this run only (tests, flags).
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetBool(const std::string& key, bool value);
    static void Reset();
};

}  // namespace engine
