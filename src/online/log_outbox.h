#pragma once
// Day logs waiting to reach the game server, kept in "outbox.json" in the data folder so that a
// log sent while the server cannot be reached is sent again later instead of being lost. The
// file is rewritten whole and atomically at every change and holds at most `maxEntries` logs
// (the setting "apiOutboxMax").
//
// Nothing is deleted that the server has not taken: a log the server refuses for good, and the
// oldest logs of a full outbox, are moved to a file of their own in "rejected/" beside the
// outbox. Such a file has the outbox's own form ({"reason": ..., "entries": [...]}), so copying
// it over "outbox.json" sends its logs again at the next start.
//
// The outbox also remembers, per campaign, the last day whose log was settled (taken or
// rejected), so that a day whose log could not be kept at all (a full disk) can be found again
// at the next start.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace deadlanes {

class LogOutbox {
  public:
    struct Entry {
        long long id = 0;
        std::string data;      // the enciphered log as it is posted
        std::string campaign;  // the campaign's GUID and day, when known ("" and 0 otherwise)
        int day = 0;
    };

    static inline const std::string fileName = "outbox.json";
    static inline const std::string rejectedFolder = "rejected";

    // Adds a log and returns its id. When the file cannot be written the log still waits in
    // memory for this run (and is written with the next change that succeeds); the reason is
    // then in *error, and nothing is logged here (the caller says it once).
    static long long Add(const std::string& data, const std::string& campaign = "", int day = 0,
                         std::string* error = nullptr);
    // The server took the log.
    static void Remove(long long id);
    // The server refused the log for good: it goes to a file in "rejected/" with the reason,
    // then leaves the outbox. When that file cannot be written the log stays in the outbox.
    // Returns the file's path, or nullopt.
    static std::optional<std::string> Reject(long long id, const std::string& reason);
    static std::vector<Entry> Entries();
    // Whether the log of that campaign's day is waiting or was settled.
    static bool Knows(const std::string& campaign, int day);
    static std::size_t maxEntries();
    static std::string FilePath();
    static std::string RejectedFolder();
    // Forgets what was read, so the next call reads the file again (a new start of the game,
    // tests, a data folder change).
    static void Reset();
};

}  // namespace deadlanes
