#pragma once
// The secret the game server gives this install's player at their first upload: the server
// takes an upload for a player only with it, so no one else can post under the player's name.
// It is kept in "credential.json" in the data folder (readable by its owner only), with the
// server it is for and the player it is of, and never logged or shown.
#include <string>

namespace deadlanes {

class OnlineCredential {
  public:
    static inline const std::string fileName = "credential.json";

    // The credential held for that player at that server ("" when none).
    static std::string For(const std::string& endpoint, const std::string& playerGuid);
    // Keeps a credential the server gave; false with the reason when the file cannot be written.
    static bool Keep(const std::string& endpoint, const std::string& playerGuid,
                     const std::string& credential, std::string* error = nullptr);
    static std::string FilePath();
};

}  // namespace deadlanes
