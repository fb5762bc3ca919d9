#pragma once
// The server's embedded store: one SQLite file (write-ahead log, one connection behind a lock).
#include <memory>
#include <mutex>
#include <string>

#include "server/store.h"

struct sqlite3;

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
    long long LogCount() override;
    std::string Describe() const override { return "SQLite " + path_; }

  private:
    void Exec(const char* sql);
    std::string path_;
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace deadlanes::server
