#pragma once
// Key-value preferences store (int, float, string), kept in memory and written to
// prefs.json in the data folder by an explicit Save(). Absent keys are distinct from stored ones.
#include <optional>
#include <string>

namespace engine {

class Prefs {
  public:
    static bool HasKey(const std::string& key);
    // The stored value, or the fallback when the key is absent or holds another kind of value.
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Writes prefs.json atomically; false (logged) on failure.
    static bool Save();
    // Forgets the in-memory store so that the next access reads prefs.json again
    // (used after the data folder changes, and by tests simulating a restart).
    static void Reload();
};

}  // namespace engine
