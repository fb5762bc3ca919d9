#pragma once
// The server's store in a PostgreSQL database through libpq, for several server processes behind
// a load balancer sharing one database. Each process keeps a pool of connections (its size a
// setting); an upload locks its player's entries (a transaction-scoped advisory lock) so that two
// servers updating the same player never lose one another's log. Uploads that arrive while every
// connection is committing share the next commit, so the database syncs its log once for many.
//
// A database that hangs or goes away never wedges the server: connecting has a time-out, every
// statement has one on the server's side and the same one on ours (a database that does not
// answer at all), connections are made and remade outside the pool's lock, and a connection
// that sat idle is tested before use, so a database restart costs no request.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.h"

struct pg_conn;

namespace deadlanes::server {

class PostgresStore : public Store {
  public:
    struct Options {
        int connections = 8;
        int connectTimeoutSeconds = 5;  // unless the conninfo sets connect_timeout
        int statementTimeoutMs = 5000;  // one statement, and a wait for a free connection
        int testIdleAfterMs = 1000;     // a connection idle this long is tested first
        // The board is kept in memory for this long: an upload shows on it after this at the
        // latest, whichever server process took it.
        int boardCacheMs = 1000;
    };
    // The board's query: ordered as its index holds the rows, so a tie at the top reads only
    // the rows it shows ($1 the board, $2 the rows).
    static constexpr const char* kBoardQuery =
        "SELECT player_guid, player_name, day, country, total_income FROM ranking "
        "WHERE gold = $1 ORDER BY total_income DESC, day DESC, player_guid COLLATE \"C\" "
        "LIMIT $2";

    // conninfo as libpq takes it ("host=... dbname=..."; the password best from PGPASSWORD or a
    // .pgpass file); connects once and creates the tables if needed, the other connections are
    // made as they are needed. Throws StoreFailure with the reason.
    PostgresStore(const std::string& conninfo, Options options);
    PostgresStore(const std::string& conninfo, int connections = 4);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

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
    std::string Describe() const override;

  private:
    class Lease;
    struct Idle {
        pg_conn* c;
        std::chrono::steady_clock::time_point since;
    };
    pg_conn* Connect();
    pg_conn* Acquire(bool* reused);
    void Release(pg_conn* c, bool broken);
    template <typename F>
    auto WithConnection(F&& f);
    struct Pending {
        const CampaignLog* log = nullptr;
        AddResult result = AddResult::Duplicate;
        std::exception_ptr error;  // the store failed for it
        bool taken = false;        // in a commit being made
        bool done = false;
    };
    void CommitBatch(const std::vector<Pending*>& batch);
    std::vector<AddResult> AddBatchOn(pg_conn* c, const std::vector<Pending*>& batch);
    std::vector<RankingRow> ReadBoard(bool gold, int maxRows);

    std::string conninfo_;
    Options options_;
    std::vector<Idle> idle_;
    int open_ = 0;  // connections made and not yet closed, in use or idle
    std::mutex mutex_;
    std::condition_variable available_;
    std::string where_;  // host and database, for messages (never the password)

    // Uploads waiting for a commit, and the commits being made (at most one a connection).
    static constexpr std::size_t kMaxBatch = 64;
    std::mutex queueMutex_;
    std::condition_variable queueDone_;
    std::vector<Pending*> queue_;
    int leaders_ = 0;

    struct Board {
        std::shared_ptr<const std::vector<RankingRow>> rows;
        int maxRows = -1;
        std::chrono::steady_clock::time_point read;
        bool refreshing = false;  // a request is reading it again
    };
    std::mutex boardMutex_;
    Board boards_[2];
};

}  // namespace deadlanes::server
