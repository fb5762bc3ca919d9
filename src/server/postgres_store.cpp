#include "server/postgres_store.h"

#include "server/store_schema.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace deadlanes::server {
namespace {

// Creating the tables is held under an advisory lock, so that servers starting together do not
// race on the catalogue; the board's index once ordered by the locale is replaced.
std::string Schema() {
    return "SELECT pg_advisory_lock(8420);\nDROP INDEX IF EXISTS ranking_board;\n" +
           StoreSchema(SqlDialect::kPostgres) + "SELECT pg_advisory_unlock(8420);\n";
}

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

// The database did not answer in time: the connection is in an unknown state and is closed.
class NoAnswer : public StoreFailure {
  public:
    using StoreFailure::StoreFailure;
};

// The database answered a statement with an error (the connection is still good): a shared
// commit that fails so is tried again one upload at a time, so one bad upload fails alone.
// Its own statement time-out (SQLSTATE 57014) is not: that would wait once for each upload.
class Refused : public StoreFailure {
  public:
    Refused(const std::string& what, bool cancelled) : StoreFailure(what), cancelled(cancelled) {}
    bool cancelled;
};

using Clock = std::chrono::steady_clock;

// Waits until the connection's socket is ready or the deadline passes.
void Wait(pg_conn* c, short events, Clock::time_point deadline, int ms) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        throw NoAnswer("PostgreSQL did not answer within " + std::to_string(ms) + " ms");
    pollfd p{PQsocket(c), events, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
        throw StoreFailure(std::string("PostgreSQL: waiting for an answer failed: ") +
                           std::strerror(errno));
}

// Sends a statement with its text parameters (always bound, never spliced into the statement)
// and waits at most `ms` for its result.
std::unique_ptr<Result> Run(pg_conn* c, const char* sql, const std::vector<std::string>& params,
                            int ms) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (!PQsendQueryParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                           nullptr, 0))
        throw StoreFailure("PostgreSQL: " + Why(c));
    for (;;) {
        int f = PQflush(c);
        if (f == 0) break;
        if (f < 0) throw StoreFailure("PostgreSQL: " + Why(c));
        Wait(c, POLLIN | POLLOUT, deadline, ms);
        if (!PQconsumeInput(c)) throw StoreFailure("PostgreSQL: " + Why(c));
    }
    std::unique_ptr<Result> last;
    for (;;) {
        while (PQisBusy(c)) {
            Wait(c, POLLIN, deadline, ms);
            if (!PQconsumeInput(c)) throw StoreFailure("PostgreSQL: " + Why(c));
        }
        PGresult* r = PQgetResult(c);
        if (!r) break;
        last = std::make_unique<Result>(r);
    }
    if (!last) throw StoreFailure("PostgreSQL: no result: " + Why(c));
    auto s = PQresultStatus(last->get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        const char* m = PQresultErrorMessage(last->get());
        std::string why = m && *m ? m : Why(c);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        const char* state = PQresultErrorField(last->get(), PG_DIAG_SQLSTATE);
        if (PQstatus(c) != CONNECTION_OK) throw StoreFailure("PostgreSQL: " + why);
        throw Refused("PostgreSQL: " + why, state && std::strcmp(state, "57014") == 0);
    }
    return last;
}

// The same with the pool's statement time-out (the database's own, plus a margin for the way).
std::unique_ptr<Result> Query(pg_conn* c, const char* sql, const std::vector<std::string>& params,
                              int statementMs) {
    return Run(c, sql, params, statementMs + 1000);
}

struct Statement {
    const char* sql;
    std::vector<std::string> params;
};

std::vector<std::unique_ptr<Result>> ReadAll(pg_conn* c, const std::vector<Statement>& statements,
                                             Clock::time_point deadline, int ms);

// Sends every statement at once (libpq's pipeline mode: one round trip for all of them) and
// waits at most `ms` for all their results. The first that fails throws as Run does; the ones
// after it were not run.
std::vector<std::unique_ptr<Result>> RunAll(pg_conn* c, const std::vector<Statement>& statements,
                                            int ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (!PQenterPipelineMode(c)) throw StoreFailure("PostgreSQL: " + Why(c));
    try {
        return ReadAll(c, statements, deadline, ms);
    } catch (const StoreFailure& e) {
        // Left in the middle of a pipeline, a connection that still stands is of no further use:
        // it is closed as one that did not answer (a dropped one is retried as ever).
        if (PQpipelineStatus(c) != PQ_PIPELINE_OFF && PQstatus(c) == CONNECTION_OK)
            throw NoAnswer(e.what());
        throw;
    }
}

std::vector<std::unique_ptr<Result>> ReadAll(pg_conn* c, const std::vector<Statement>& statements,
                                             Clock::time_point deadline, int ms) {
    for (const Statement& st : statements) {
        std::vector<const char*> values;
        for (const auto& p : st.params) values.push_back(p.c_str());
        if (!PQsendQueryParams(c, st.sql, static_cast<int>(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 0))
            throw StoreFailure("PostgreSQL: " + Why(c));
    }
    if (!PQpipelineSync(c)) throw StoreFailure("PostgreSQL: " + Why(c));
    for (;;) {
        int f = PQflush(c);
        if (f == 0) break;
        if (f < 0) throw StoreFailure("PostgreSQL: " + Why(c));
        Wait(c, POLLIN | POLLOUT, deadline, ms);
        if (!PQconsumeInput(c)) throw StoreFailure("PostgreSQL: " + Why(c));
    }
    auto next = [&]() -> PGresult* {
        while (PQisBusy(c)) {
            Wait(c, POLLIN, deadline, ms);
            if (!PQconsumeInput(c)) throw StoreFailure("PostgreSQL: " + Why(c));
        }
        return PQgetResult(c);
    };
    std::vector<std::unique_ptr<Result>> results;
    std::string failed;
    bool cancelled = false;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        PGresult* r = next();
        if (!r) throw StoreFailure("PostgreSQL: no result: " + Why(c));
        auto result = std::make_unique<Result>(r);
        while (PGresult* more = next()) PQclear(more);  // the end of this statement's results
        auto s = PQresultStatus(result->get());
        if (failed.empty() && s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const char* m = PQresultErrorMessage(result->get());
            failed = m && *m ? m : s == PGRES_PIPELINE_ABORTED ? "not run" : Why(c);
            while (!failed.empty() && (failed.back() == '\n' || failed.back() == ' '))
                failed.pop_back();
            const char* state = PQresultErrorField(result->get(), PG_DIAG_SQLSTATE);
            cancelled = state && std::strcmp(state, "57014") == 0;
        }
        results.push_back(std::move(result));
    }
    // The sync's own result closes the pipeline.
    PGresult* sync = next();
    bool synced = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    if (!synced) throw StoreFailure("PostgreSQL: the pipeline did not end: " + Why(c));
    if (!PQexitPipelineMode(c)) throw StoreFailure("PostgreSQL: " + Why(c));
    if (!failed.empty()) {
        if (PQstatus(c) != CONNECTION_OK) throw StoreFailure("PostgreSQL: " + failed);
        throw Refused("PostgreSQL: " + failed, cancelled);
    }
    return results;
}

void RollBack(pg_conn* c) {
    if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) return;  // the connection is closed instead
    auto t = PQtransactionStatus(c);
    if (t != PQTRANS_INTRANS && t != PQTRANS_INERROR) return;
    try {
        Run(c, "ROLLBACK", {}, 2000);
    } catch (const StoreFailure&) {
    }
}

}  // namespace

PostgresStore::PostgresStore(const std::string& conninfo, int connections)
    : PostgresStore(conninfo, [connections] {
          Options o;
          o.connections = connections;
          return o;
      }()) {}

PostgresStore::PostgresStore(const std::string& conninfo, Options options)
    : conninfo_(conninfo), options_(options) {
    if (options_.connections < 1) options_.connections = 1;
    pg_conn* c = Connect();
    const char* host = PQhost(c);
    const char* db = PQdb(c);
    where_ = std::string(db ? db : "?") + " on " + (host ? host : "?");
    Result r(PQexec(c, Schema().c_str()));
    auto s = PQresultStatus(r.get());
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::string why = Why(c);
        PQfinish(c);
        throw StoreFailure("PostgreSQL " + where_ + ": cannot create the tables: " + why);
    }
    open_ = 1;
    idle_.push_back({c, Clock::now()});
}

PostgresStore::~PostgresStore() {
    for (const Idle& i : idle_) PQfinish(i.c);
}

std::string PostgresStore::Describe() const {
    return "PostgreSQL " + where_ + " (up to " + std::to_string(options_.connections) +
           " connections)";
}

pg_conn* PostgresStore::Connect() {
    // connect_timeout from the setting unless the conninfo gives its own.
    bool ownTimeout = false;
    char* error = nullptr;
    if (PQconninfoOption* opts = PQconninfoParse(conninfo_.c_str(), &error)) {
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val)
                ownTimeout = true;
        PQconninfoFree(opts);
    } else {
        std::string why = error ? error : "cannot be read";
        PQfreemem(error);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw StoreFailure("the PostgreSQL conninfo " + why);
    }
    std::string timeout = std::to_string(options_.connectTimeoutSeconds);
    const char* keys[] = {"dbname", ownTimeout ? nullptr : "connect_timeout", nullptr};
    const char* values[] = {conninfo_.c_str(), timeout.c_str(), nullptr};
    pg_conn* c = PQconnectdbParams(keys, values, 1);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        std::string why = c ? Why(c) : "out of memory";
        if (c) PQfinish(c);
        throw StoreFailure("cannot connect to PostgreSQL: " + why);
    }
    try {
        Run(c, "SET client_min_messages = warning", {}, options_.statementTimeoutMs + 1000);
        Run(c, ("SET statement_timeout = " + std::to_string(options_.statementTimeoutMs)).c_str(),
            {}, options_.statementTimeoutMs + 1000);
        PQsetnonblocking(c, 1);
    } catch (...) {
        PQfinish(c);
        throw;
    }
    return c;
}

pg_conn* PostgresStore::Acquire(bool* reused) {
    std::unique_lock lock(mutex_);
    if (!available_.wait_for(lock, std::chrono::milliseconds(options_.statementTimeoutMs),
                             [&] { return !idle_.empty() || open_ < options_.connections; }))
        throw StoreFailure("all " + std::to_string(options_.connections) +
                           " PostgreSQL connections stayed busy for " +
                           std::to_string(options_.statementTimeoutMs) +
                           " ms (raise postgresConnections?)");
    if (!idle_.empty()) {
        Idle i = idle_.back();
        idle_.pop_back();
        lock.unlock();
        // A connection that sat idle may have been dropped by a restart of the database: it
        // is tested, and replaced when it fails.
        if (Clock::now() - i.since < std::chrono::milliseconds(options_.testIdleAfterMs)) {
            *reused = true;
            return i.c;
        }
        try {
            Run(i.c, "SELECT 1", {}, 1000);
            *reused = false;
            return i.c;
        } catch (const StoreFailure&) {
            PQfinish(i.c);
        }
    } else {
        ++open_;
        lock.unlock();
    }
    // Its slot is taken: the connection is made outside the lock.
    try {
        pg_conn* c = Connect();
        *reused = false;
        return c;
    } catch (...) {
        {
            std::lock_guard again(mutex_);
            --open_;
        }
        available_.notify_one();
        throw;
    }
}

void PostgresStore::Release(pg_conn* c, bool broken) {
    if (broken || PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        {
            std::lock_guard lock(mutex_);
            --open_;
        }
    } else {
        std::lock_guard lock(mutex_);
        idle_.push_back({c, Clock::now()});
    }
    available_.notify_one();
}

// Runs f on a connection of the pool. A reused connection that turns out dropped (the database
// restarted since its last use) is replaced and f runs once more: every request of the store is
// safe to repeat (an upload stored twice counts once).
template <typename F>
auto PostgresStore::WithConnection(F&& f) {
    for (int attempt = 0;; ++attempt) {
        bool reused = false;
        pg_conn* c = Acquire(&reused);
        try {
            auto result = f(c);
            Release(c, false);
            return result;
        } catch (const NoAnswer&) {
            Release(c, true);
            throw;
        } catch (const StoreFailure&) {
            bool dropped = PQstatus(c) != CONNECTION_OK;
            Release(c, dropped);
            if (dropped && reused && attempt == 0) continue;
            throw;
        }
    }
}

namespace {

// A player's entry on each board: their best campaign there; none when they are hidden ($1 the
// player).
constexpr const char* kPutEntries =
    "INSERT INTO ranking (player_guid, gold, campaign_guid, player_name, country, day, "
    "total_income) SELECT DISTINCT ON (gold) player_guid, gold, campaign_guid, "
    "player_name, country, day, total_income FROM campaigns WHERE player_guid = $1 "
    "AND NOT EXISTS (SELECT 1 FROM hidden WHERE hidden.player_guid = $1) "
    "ORDER BY gold, total_income DESC, day DESC "
    "ON CONFLICT (player_guid, gold) DO UPDATE SET campaign_guid = "
    "EXCLUDED.campaign_guid, player_name = EXCLUDED.player_name, country = "
    "EXCLUDED.country, day = EXCLUDED.day, total_income = EXCLUDED.total_income "
    "WHERE (ranking.campaign_guid, ranking.player_name, ranking.country, ranking.day, "
    "ranking.total_income) IS DISTINCT FROM (EXCLUDED.campaign_guid, "
    "EXCLUDED.player_name, EXCLUDED.country, EXCLUDED.day, EXCLUDED.total_income)";
constexpr const char* kDropEntries =
    "DELETE FROM ranking AS r WHERE r.player_guid = $1 AND (NOT EXISTS "
    "(SELECT 1 FROM campaigns AS c WHERE c.player_guid = $1 AND c.gold = r.gold) OR EXISTS "
    "(SELECT 1 FROM hidden WHERE hidden.player_guid = $1))";

}  // namespace

Store::LastDay PostgresStore::LastDayOf(const std::string& campaignGuid) {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(c,
                       "SELECT day, total_income, player_guid FROM (SELECT day, total_income, "
                       "player_guid FROM campaigns WHERE campaign_guid = $1 UNION ALL SELECT "
                       "day, total_income, player_guid FROM plain_logs WHERE campaign_guid = $1) "
                       "AS days ORDER BY day DESC LIMIT 1",
                       {campaignGuid}, options_.statementTimeoutMs);
        LastDay last;
        if (q->rows() > 0) last = {static_cast<int>(q->Int(0, 0)), q->Int(0, 1), q->Text(0, 2)};
        return last;
    });
}

Store::AddResult PostgresStore::AddPlainLog(const CampaignLog& log) {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(c,
                       "INSERT INTO plain_logs (campaign_guid, day, player_guid, total_income, "
                       "record) VALUES ($1, $2::integer, $3, $4::bigint, $5) ON CONFLICT DO "
                       "NOTHING RETURNING 1",
                       {log.campaignGuid, std::to_string(log.day), log.playerGuid,
                        std::to_string(log.totalIncome), log.record},
                       options_.statementTimeoutMs);
        return q->rows() > 0 ? AddResult::Added : AddResult::Duplicate;
    });
}

std::string PostgresStore::CredentialOf(const std::string& playerGuid) {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(c, "SELECT credential FROM players WHERE player_guid = $1", {playerGuid},
                       options_.statementTimeoutMs);
        return q->rows() > 0 ? q->Text(0, 0) : std::string();
    });
}

bool PostgresStore::SetCredential(const std::string& playerGuid, const std::string& digest) {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(c,
                       "INSERT INTO players (player_guid, credential) VALUES ($1, $2) ON "
                       "CONFLICT DO NOTHING RETURNING 1",
                       {playerGuid, digest}, options_.statementTimeoutMs);
        return q->rows() > 0;
    });
}

bool PostgresStore::Hide(const std::string& playerGuid, bool hidden, const std::string& reason) {
    return WithConnection([&](pg_conn* c) {
        std::vector<Statement> statements{
            {"BEGIN", {}},
            {"SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {playerGuid}},
            {"SELECT EXISTS (SELECT 1 FROM campaigns WHERE player_guid = $1) OR EXISTS (SELECT "
             "1 FROM plain_logs WHERE player_guid = $1)",
             {playerGuid}},
            hidden ? Statement{"INSERT INTO hidden (player_guid, reason) VALUES ($1, $2) ON "
                               "CONFLICT (player_guid) DO UPDATE SET reason = EXCLUDED.reason",
                               {playerGuid, reason}}
                   : Statement{"DELETE FROM hidden WHERE player_guid = $1", {playerGuid}},
            {kPutEntries, {playerGuid}},
            {kDropEntries, {playerGuid}},
        };
        try {
            auto results = RunAll(c, statements, options_.statementTimeoutMs + 1000);
            bool known = results[2]->Text(0, 0) == "t";
            Query(c, known ? "COMMIT" : "ROLLBACK", {}, options_.statementTimeoutMs);
            if (known) {
                // The next board request reads the board again.
                std::lock_guard lock(boardMutex_);
                for (Board& b : boards_) b.rows.reset();
            }
            return known;
        } catch (...) {
            RollBack(c);
            throw;
        }
    });
}

Store::PlayerPage PostgresStore::PlayerDays(const std::string& playerGuid, int maxDays) {
    return WithConnection([&](pg_conn* c) {
        PlayerPage page;
        auto current = Query(c,
                             "SELECT c.campaign_guid, c.player_name, c.country, c.gold FROM logs "
                             "AS l JOIN campaigns AS c ON c.campaign_guid = l.campaign_guid "
                             "WHERE l.player_guid = $1 AND NOT EXISTS (SELECT 1 FROM hidden "
                             "WHERE hidden.player_guid = $1) ORDER BY l.received_at DESC, l.day "
                             "DESC LIMIT 1",
                             {playerGuid}, options_.statementTimeoutMs);
        if (current->rows() == 0) return page;
        page.found = true;
        page.campaignGuid = current->Text(0, 0);
        page.playerName = current->Text(0, 1);
        page.country = current->Text(0, 2);
        page.gold = current->Int(0, 3) != 0;
        auto days =
            Query(c,
                  "SELECT day, record FROM logs WHERE campaign_guid = $1 ORDER BY day "
                  "DESC LIMIT $2",
                  {page.campaignGuid, std::to_string(maxDays)}, options_.statementTimeoutMs);
        for (int i = days->rows() - 1; i >= 0; --i)
            page.days.push_back({static_cast<int>(days->Int(i, 0)), days->Text(i, 1)});
        return page;
    });
}

std::vector<Store::FoundRow> PostgresStore::Search(bool gold, const std::string& text,
                                                   int maxRows) {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(
            c,
            "SELECT player_guid, player_name, day, country, total_income, (SELECT COUNT(*) FROM "
            "ranking AS b WHERE b.gold = a.gold AND (b.total_income > a.total_income OR "
            "(b.total_income = a.total_income AND (b.day > a.day OR (b.day = a.day AND "
            "b.player_guid COLLATE \"C\" < a.player_guid COLLATE \"C\"))))) + 1 FROM ranking "
            "AS a WHERE a.gold = $1 AND a.player_name ILIKE $2 ESCAPE '\\' ORDER BY "
            "total_income DESC, day DESC, player_guid COLLATE \"C\" LIMIT $3",
            {gold ? "1" : "0", ContainsPattern(text), std::to_string(maxRows)},
            options_.statementTimeoutMs);
        std::vector<FoundRow> rows;
        for (int i = 0; i < q->rows(); ++i)
            rows.push_back({q->Int(i, 5),
                            {q->Text(i, 0), q->Text(i, 1), static_cast<int>(q->Int(i, 2)),
                             q->Text(i, 3), q->Int(i, 4)}});
        return rows;
    });
}

// An upload waits for its commit, which it shares with the uploads that arrived while every
// connection was committing: one sync of the database's log for many uploads, as many shared
// commits at once as the pool has connections, and none answered before its commit is done.
Store::AddResult PostgresStore::AddLog(const CampaignLog& log) {
    Pending mine;
    mine.log = &log;
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
        if (mine.taken || leaders_ >= options_.connections) {
            queueDone_.wait(lock);
            continue;
        }
        // This upload commits the oldest waiting ones (its own among them, or in a later round).
        std::vector<Pending*> batch;
        std::size_t n = std::min(queue_.size(), kMaxBatch);
        batch.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        for (Pending* p : batch) p->taken = true;
        ++leaders_;
        lock.unlock();
        CommitBatch(batch);
        lock.lock();
        --leaders_;
        for (Pending* p : batch) p->done = true;
        queueDone_.notify_all();
    }
    if (mine.error) std::rethrow_exception(mine.error);
    return mine.result;
}

void PostgresStore::CommitBatch(const std::vector<Pending*>& batch) {
    try {
        std::vector<AddResult> results =
            WithConnection([&](pg_conn* c) { return AddBatchOn(c, batch); });
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i]->result = results[i];
        return;
    } catch (const Refused& e) {
        if (batch.size() == 1 || e.cancelled) {
            for (Pending* p : batch) p->error = std::current_exception();
            return;
        }
    } catch (const StoreFailure&) {
        // The database is away or does not answer: every upload of the commit has that answer.
        for (Pending* p : batch) p->error = std::current_exception();
        return;
    }
    // One of them made the database refuse the shared commit: each on its own.
    for (Pending* p : batch) {
        try {
            p->result = WithConnection([&](pg_conn* c) { return AddBatchOn(c, {p}).front(); });
        } catch (const StoreFailure&) {
            p->error = std::current_exception();
        }
    }
}

std::vector<Store::AddResult> PostgresStore::AddBatchOn(pg_conn* c,
                                                        const std::vector<Pending*>& batch) {
    // One writer per player at a time, across every server process: the players of the commit
    // are locked at once and in one order, so two commits never wait on each other in a ring.
    std::string players = "{";
    for (Pending* p : batch) {
        if (players.size() > 1) players += ',';
        players += '"';
        for (char ch : p->log->playerGuid) {
            if (ch == '"' || ch == '\\') players += '\\';
            players += ch;
        }
        players += '"';
    }
    players += '}';
    // The statements go in one round trip (no statement needs an earlier one's answer), the
    // commit in a second.
    std::vector<Statement> statements;
    statements.push_back({"BEGIN", {}});
    statements.push_back(
        {"SELECT pg_advisory_xact_lock(h) FROM (SELECT DISTINCT "
         "hashtextextended(g, 0) AS h FROM unnest($1::text[]) AS g ORDER BY h) "
         "AS players",
         {players}});
    for (Pending* p : batch) {
        const CampaignLog& log = *p->log;
        // The log, and its campaign only when the log is new (a day stored twice counts once
        // and never rolls the campaign back).
        statements.push_back(
            {"WITH log AS (INSERT INTO logs (campaign_guid, day, player_guid, record) "
             "VALUES ($1, $5, $2, $8) ON CONFLICT DO NOTHING RETURNING 1), "
             "campaign AS (INSERT INTO campaigns (campaign_guid, player_guid, player_name, "
             "country, day, total_income, gold) SELECT $1, $2, $3, $4, $5::integer, "
             "$6::bigint, $7::integer WHERE EXISTS (SELECT 1 FROM log) "
             "ON CONFLICT (campaign_guid) DO UPDATE SET player_name = EXCLUDED.player_name, "
             "country = EXCLUDED.country, day = EXCLUDED.day, total_income = "
             "EXCLUDED.total_income, gold = EXCLUDED.gold WHERE EXCLUDED.day >= campaigns.day "
             "RETURNING 1) SELECT (SELECT COUNT(*) FROM log), (SELECT COUNT(*) FROM campaign)",
             {log.campaignGuid, log.playerGuid, log.playerName, log.country,
              std::to_string(log.day), std::to_string(log.totalIncome), log.usedGold ? "1" : "0",
              log.record}});
        // The player's entry on each board: their best campaign there, or none.
        statements.push_back({kPutEntries, {log.playerGuid}});
        statements.push_back({kDropEntries, {log.playerGuid}});
    }
    try {
        auto results = RunAll(c, statements, options_.statementTimeoutMs + 1000);
        // The commit only once everything before it has answered: a request that timed out
        // is never stored behind its back when a hung database wakes up.
        Query(c, "COMMIT", {}, options_.statementTimeoutMs);
        std::vector<AddResult> added;
        for (std::size_t i = 0; i < batch.size(); ++i)
            added.push_back(results[2 + 3 * i]->Int(0, 0) > 0 ? AddResult::Added
                                                              : AddResult::Duplicate);
        return added;
    } catch (...) {
        RollBack(c);
        throw;
    }
}

std::shared_ptr<const std::vector<RankingRow>> PostgresStore::CachedRanking(bool gold,
                                                                            int maxRows) {
    std::lock_guard lock(boardMutex_);
    Board& b = boards_[gold ? 1 : 0];
    if (!b.rows || b.maxRows != maxRows) return nullptr;
    auto age = Clock::now() - b.read;
    auto fresh = std::chrono::milliseconds(options_.boardCacheMs);
    if (age < fresh) return b.rows;
    // Expired: one request reads it again (on a worker); the others have the last board
    // meanwhile, so a busy database holds up one board request, not all of them.
    if (!b.refreshing) {
        b.refreshing = true;
        return nullptr;
    }
    return age < fresh * 10 ? b.rows : nullptr;
}

std::vector<RankingRow> PostgresStore::Ranking(bool gold, int maxRows) {
    auto read = Clock::now();
    std::vector<RankingRow> rows;
    try {
        rows = ReadBoard(gold, maxRows);
    } catch (...) {
        std::lock_guard lock(boardMutex_);
        boards_[gold ? 1 : 0].refreshing = false;
        throw;
    }
    std::lock_guard lock(boardMutex_);
    Board& b = boards_[gold ? 1 : 0];
    b.refreshing = false;
    if (!b.rows || b.maxRows != maxRows || read >= b.read) {
        b.rows = std::make_shared<const std::vector<RankingRow>>(rows);
        b.maxRows = maxRows;
        b.read = read;
    }
    return rows;
}

std::vector<RankingRow> PostgresStore::ReadBoard(bool gold, int maxRows) {
    return WithConnection([&](pg_conn* c) {
        auto q =
            Query(c, kBoardQuery, {gold ? "1" : "0", std::to_string(maxRows < 0 ? 0 : maxRows)},
                  options_.statementTimeoutMs);
        std::vector<RankingRow> rows;
        for (int i = 0; i < q->rows(); ++i)
            rows.push_back({q->Text(i, 0), q->Text(i, 1), static_cast<int>(q->Int(i, 2)),
                            q->Text(i, 3), q->Int(i, 4)});
        return rows;
    });
}

long long PostgresStore::LogCount() {
    return WithConnection([&](pg_conn* c) {
        auto q = Query(c, "SELECT (SELECT COUNT(*) FROM logs) + (SELECT COUNT(*) FROM plain_logs)",
                       {}, options_.statementTimeoutMs);
        return q->rows() > 0 ? q->Int(0, 0) : 0LL;
    });
}

}  // namespace deadlanes::server
