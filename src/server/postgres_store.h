#pragma once
// The server's store in a PostgreSQL database through libpq, for several server processes behind
// a load balancer sharing one database. Each process keeps a small pool of connections; an
// upload locks its player's entries (a transaction-scoped advisory lock) so that two servers
// updating the same player never lose one another's log.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.h"

struct pg_conn;

namespace deadlanes::server {

class PostgresStore : public Store {
  public:
    // conninfo as libpq takes it ("host=... dbname=..."); connects `connections` times and
    // creates the tables if needed. Throws StoreFailure with the reason.
    PostgresStore(const std::string& conninfo, int connections = 4);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    AddResult AddLog(const CampaignLog& log) override;
    std::vector<RankingRow> Ranking(bool gold, int maxRows) override;
    long long LogCount() override;
    std::string Describe() const override;

  private:
    class Lease;
    pg_conn* Acquire();
    void Release(pg_conn* c);
    std::vector<pg_conn*> all_, idle_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::string where_;  // host and database, for messages (never the password)
};

}  // namespace deadlanes::server
