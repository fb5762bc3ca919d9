#pragma once
// The server's embedded store: one SQLite file in write-ahead-log mode. Uploads write through
// one connection behind a lock, each commit synced to disk before it is acknowledged
// (synchronous=FULL: an acknowledged upload survives a power cut); uploads that arrive during a
// commit share the next one, so the syncs stay few under load. Reads run on their own
// connections, so they never wait for a writer. The board is kept in memory and rebuilt when
// this process commits an upload, or within a moment when another process on the same file
// does, so a board request reads a counter and no table.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace deadlanes::server {

class SqliteStore : public Store {
  public:
    // Opens or creates the file and its tables; throws StoreFailure with the reason.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    AddResult AddLog(const CampaignLog& log) override;
    std::vector<RankingRow> Ranking(bool gold, int maxRows) override;
    LastDay LastDayOf(const std::string& campaignGuid) override;
    AddResult AddPlainLog(const CampaignLog& log) override;
    std::string CredentialOf(const std::string& playerGuid) override;
    bool SetCredential(const std::string& playerGuid, const std::string& digest) override;
    bool Hide(const std::string& playerGuid, bool hidden, const std::string& reason) override;
    PlayerPage PlayerDays(const std::string& playerGuid, int maxDays) override;
    std::vector<FoundRow> Search(bool gold, const std::string& text, int maxRows) override;
    long long LogCount() override;
    std::shared_ptr<const std::vector<RankingRow>> CachedRanking(bool gold, int maxRows) override;
    std::string Describe() const override { return "SQLite " + path_; }

  private:
    class Reader;
    // The player's entry on a board after an upload (present: they have one).
    struct Entry {
        bool gold = false;
        bool present = false;
        long long income = 0;
        int day = 0;
    };
    struct Pending {
        const CampaignLog* log = nullptr;
        std::vector<Entry> entries;
        AddResult result = AddResult::Duplicate;
        std::string error;  // the store failed for it
        bool done = false;
    };
    void CommitBatch(const std::vector<Pending*>& batch);
    AddResult AddOne(const CampaignLog& log, std::vector<Entry>* entries);
    void PutEntries(const std::string& playerGuid, std::vector<Entry>* entries);
    bool ChangesTheBoards(const std::vector<Pending*>& batch);
    sqlite3* Open(bool readOnly);
    void Exec(sqlite3* db, const char* sql);
    sqlite3* AcquireReader();
    void ReleaseReader(sqlite3* db);
    std::vector<RankingRow> ReadBoard(sqlite3* db, bool gold, int maxRows);

    std::string path_;
    bool memory_ = false;  // ":memory:": one connection for everything
    sqlite3* db_ = nullptr;
    std::mutex mutex_;  // the writer
    std::mutex queueMutex_;
    std::condition_variable queueDone_;
    std::vector<Pending*> queue_;
    bool committing_ = false;
    std::mutex readersMutex_;
    std::vector<sqlite3*> readers_, allReaders_;

    // The boards in memory, and the file's data version and this process's commits that changed
    // them, as they were when the boards were read. Another process's upload shows on them within
    // kOtherWritersMs.
    static constexpr int kOtherWritersMs = 50;
    std::atomic<unsigned long long> commits_{0};
    std::mutex cacheMutex_;
    unsigned long long cacheCommits_ = 0;
    std::chrono::steady_clock::time_point cacheChecked_;
    sqlite3* cacheDb_ = nullptr;
    sqlite3_stmt* versionQuery_ = nullptr;
    long long cacheVersion_ = -1;
    int cacheRows_ = -1;
    std::shared_ptr<const std::vector<RankingRow>> cache_[2];
};

}  // namespace deadlanes::server
