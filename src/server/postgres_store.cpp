/*
 * Keeps day logs and the ranking in PostgreSQL over a fixed pool of connections opened by the
 * constructor. Each operation borrows one through a Lease, waits while none is idle, and gives it
 * back on leaving. An upload is one transaction that adds the log, refreshes its campaign's row
 * and works out the player's board entries again, so a ranking request only reads a ready table.
 * Failed statements surface as StoreFailure.
 */
#include "server/postgres_store.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace deadlanes::server {
namespace {

// The session lock is taken before the first CREATE, so a process starting at the same time waits
// here. The primary key of logs makes a second upload of the same campaign and day a conflict,
// which AddLog relies on, and that of ranking allows one row per player and board.
constexpr const char* kSchema = R"sql(
SELECT pg_advisory_lock(8420);
CREATE TABLE IF NOT EXISTS logs (
  campaign_guid TEXT NOT NULL,
  day INTEGER NOT NULL,
  player_guid TEXT NOT NULL,
  received_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  record TEXT NOT NULL,
  PRIMARY KEY (campaign_guid, day)
);
CREATE TABLE IF NOT EXISTS campaigns (
  campaign_guid TEXT PRIMARY KEY,
  player_guid TEXT NOT NULL,
  player_name TEXT NOT NULL,
  country TEXT NOT NULL,
  day INTEGER NOT NULL,
  total_income BIGINT NOT NULL,
  gold INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS campaigns_by_player ON campaigns (player_guid, gold, total_income);
CREATE TABLE IF NOT EXISTS ranking (
  player_guid TEXT NOT NULL,
  gold INTEGER NOT NULL,
  campaign_guid TEXT NOT NULL,
  player_name TEXT NOT NULL,
  country TEXT NOT NULL,
  day INTEGER NOT NULL,
  total_income BIGINT NOT NULL,
  PRIMARY KEY (player_guid, gold)
);
CREATE INDEX IF NOT EXISTS ranking_board ON ranking (gold, total_income DESC, day DESC, player_guid);
SELECT pg_advisory_unlock(8420);
)sql";

// A result freed on every path.
class Result {
  public:
    // Takes ownership; a copy would clear the same result twice. Null is allowed: PQclear ignores
    // it and PQresultStatus reports it as a fatal error, so Exec and Query throw.
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return r_; }
    int rows() const { return PQntuples(r_); }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    long long Int(int row, int col) const { return std::atoll(PQgetvalue(r_, row, col)); }
    std::string affected() const { return PQcmdTuples(r_); }

  private:
    PGresult* r_;
};

std::string Why(pg_conn* c) {
    std::string m = PQerrorMessage(c);
    while (!m.empty() && (m.back() == '\n' || m.back() == ' ')) m.pop_back();
    return m;
}

void Exec(pg_conn* c, const char* sql) {
    Result r(PQexec(c, sql));
    auto s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw StoreFailure("PostgreSQL: " + Why(c));
}

// Text parameters only, always bound, never spliced into the statement.
std::unique_ptr<Result> Query(pg_conn* c, const char* sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    // The final 0 asks for results in text form, which Result::Int parses.
    auto r = std::make_unique<Result>(PQexecParams(c, sql, static_cast<int>(params.size()), nullptr,
                                                   values.data(), nullptr, nullptr, 0));
    auto s = PQresultStatus(r->get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) throw StoreFailure("PostgreSQL: " + Why(c));
    return r;
}

}  // namespace

// Ties a connection to a scope, so an exception returns it to the pool as well.
class PostgresStore::Lease {
  public:
    explicit Lease(PostgresStore& s) : s_(s), c_(s.Acquire()) {}
    ~Lease() { s_.Release(c_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* get() const { return c_; }

  private:
    PostgresStore& s_;
    pg_conn* c_;
};

PostgresStore::PostgresStore(const std::string& conninfo, int connections) {
    if (connections < 1) connections = 1;
    for (int i = 0; i < connections; ++i) {
        pg_conn* c = PQconnectdb(conninfo.c_str());
        if (!c || PQstatus(c) != CONNECTION_OK) {
            std::string why = c ? Why(c) : "out of memory";
            if (c) PQfinish(c);
            // The destructor does not run when the constructor throws, so connections already
            // opened are closed by hand here and in the catch below.
            for (pg_conn* o : all_) PQfinish(o);
            all_.clear();
            throw StoreFailure("cannot connect to PostgreSQL: " + why);
        }
        if (where_.empty()) {
            const char* host = PQhost(c);
            const char* db = PQdb(c);
            where_ = std::string(db ? db : "?") + " on " + (host ? host : "?");
        }
        all_.push_back(c);
    }
    try {
        // Silences the notices that IF NOT EXISTS raises for tables already there.
        Result quiet(PQexec(all_[0], "SET client_min_messages = warning"));
        Exec(all_[0], kSchema);
    } catch (...) {
        for (pg_conn* o : all_) PQfinish(o);
        all_.clear();
        throw;
    }
    // all_ owns the connections and stays fixed from here on; idle_ holds those not on loan, and
    // mutex_ guards it.
    idle_ = all_;
}

PostgresStore::~PostgresStore() {
    // Connections on loan are closed too, so no operation may still be running.
    for (pg_conn* c : all_) PQfinish(c);
}

std::string PostgresStore::Describe() const {
    return "PostgreSQL " + where_ + " (" + std::to_string(all_.size()) + " connections)";
}

// Waits without a time limit. Should PQreset fail, the connection is still handed out and the
// first statement on it throws StoreFailure.
pg_conn* PostgresStore::Acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    pg_conn* c = idle_.back();
    idle_.pop_back();
    // A connection the database dropped is opened again before use.
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    return c;
}

void PostgresStore::Release(pg_conn* c) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(c);
    }
    available_.notify_one();
}

Store::AddResult PostgresStore::AddLog(const CampaignLog& log) {
    Lease lease(*this);
    pg_conn* c = lease.get();
    // The advisory lock below lasts until the transaction ends, so COMMIT and ROLLBACK both
    // release it.
    Exec(c, "BEGIN");
    try {
        // One writer per player at a time, across every server process.
        Query(c, "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {log.playerGuid});
        auto inserted =
            Query(c,
                  "INSERT INTO logs (campaign_guid, day, player_guid, record) "
                  "VALUES ($1, $2, $3, $4) ON CONFLICT DO NOTHING",
                  {log.campaignGuid, std::to_string(log.day), log.playerGuid, log.record});
        // Nothing was inserted, so this day is already stored; the rollback ends the transaction
        // before the lease returns the connection.
        if (inserted->affected() == "0") {
            Exec(c, "ROLLBACK");
            return AddResult::Duplicate;
        }
        // Days may arrive out of order: with day 5 stored, a late day 3 is kept in logs but leaves
        // the campaign at day 5.
        Query(c,
              "INSERT INTO campaigns (campaign_guid, player_guid, player_name, country, day, "
              "total_income, gold) VALUES ($1, $2, $3, $4, $5, $6, $7) "
              "ON CONFLICT (campaign_guid) DO UPDATE SET player_name = EXCLUDED.player_name, "
              "country = EXCLUDED.country, day = EXCLUDED.day, total_income = "
              "EXCLUDED.total_income, gold = EXCLUDED.gold WHERE EXCLUDED.day >= campaigns.day",
              {log.campaignGuid, log.playerGuid, log.playerName, log.country,
               std::to_string(log.day), std::to_string(log.totalIncome), log.usedGold ? "1" : "0"});
        // Both boards are worked out again because a campaign can change sides. If day 4 came
        // without gold and day 5 with it, the campaign leaves board "0", where the player's next
        // best takes its place or, when there is none, the row is deleted.
        for (const char* gold : {"0", "1"}) {
            auto best = Query(c,
                              "SELECT campaign_guid, player_name, country, day, total_income "
                              "FROM campaigns WHERE player_guid = $1 AND gold = $2 "
                              "ORDER BY total_income DESC, day DESC LIMIT 1",
                              {log.playerGuid, gold});
            if (best->rows() > 0) {
                Query(c,
                      "INSERT INTO ranking (player_guid, gold, campaign_guid, player_name, "
                      "country, day, total_income) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                      "ON CONFLICT (player_guid, gold) DO UPDATE SET campaign_guid = "
                      "EXCLUDED.campaign_guid, player_name = EXCLUDED.player_name, country = "
                      "EXCLUDED.country, day = EXCLUDED.day, total_income = EXCLUDED.total_income",
                      {log.playerGuid, gold, best->Text(0, 0), best->Text(0, 1), best->Text(0, 2),
                       best->Text(0, 3), best->Text(0, 4)});
            } else {
                Query(c, "DELETE FROM ranking WHERE player_guid = $1 AND gold = $2",
                      {log.playerGuid, gold});
            }
        }
        Exec(c, "COMMIT");
        return AddResult::Added;
    } catch (...) {
        // Not Exec, which could throw itself and hide the error being passed on.
        Result r(PQexec(c, "ROLLBACK"));
        throw;
    }
}

std::vector<RankingRow> PostgresStore::Ranking(bool gold, int maxRows) {
    Lease lease(*this);
    // Equal incomes go by the later day, then by player_guid, so ties have a fixed order. A
    // negative maxRows becomes LIMIT 0, which gives an empty board.
    auto q =
        Query(lease.get(),
              "SELECT player_guid, player_name, day, country, total_income FROM ranking "
              "WHERE gold = $1 ORDER BY total_income DESC, day DESC, player_guid COLLATE \"C\" "
              "LIMIT $2",
              {gold ? "1" : "0", std::to_string(maxRows < 0 ? 0 : maxRows)});
    std::vector<RankingRow> rows;
    for (int i = 0; i < q->rows(); ++i)
        rows.push_back({q->Text(i, 0), q->Text(i, 1), static_cast<int>(q->Int(i, 2)), q->Text(i, 3),
                        q->Int(i, 4)});
    return rows;
}

long long PostgresStore::LogCount() {
    Lease lease(*this);
    auto q = Query(lease.get(), "SELECT COUNT(*) FROM logs", {});
    return q->rows() > 0 ? q->Int(0, 0) : 0;
}

}  // namespace deadlanes::server
