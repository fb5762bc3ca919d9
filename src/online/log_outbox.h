#pragma once
// Day logs waiting to reach the game server, kept in "outbox.json" in the data folder so that a
// log sent while the server cannot be reached is sent again later instead of being lost. The
// file is rewritten whole and atomically at every change and holds at most `maxEntries` logs
// (the setting "apiOutboxMax"); beyond that the oldest is dropped with a warning.
#include <cstddef>
#include <string>
#include <vector>

namespace deadlanes {

class LogOutbox {
  public:
    struct Entry {
        long long id = 0;
        std::string data;  // the enciphered log as it is posted
    };

    static inline const std::string fileName = "outbox.json";

    // Adds a log and returns its id. When the file cannot be written (logged) the log still
    // waits in memory for this run.
    static long long Add(const std::string& data);
    static void Remove(long long id);
    static std::vector<Entry> Entries();
    static std::size_t maxEntries();
    static std::string FilePath();
    // Forgets what was read, so the next call reads the file again (tests, data folder change).
    static void Reset();
};

}  // namespace deadlanes
