/*
 * Stores day logs and keeps the leaderboard derived from them up to date in the same transaction.
 * AddLog writes logs first, then the campaign's latest state, then the player's rows in ranking,
 * so Ranking only has to read a sorted table. The public methods that query take mutex_ because
 * they share one connection and its transaction; the mutex is not recursive, so they must not call
 * each other. Statement and Exec take no lock and turn SQLite errors into StoreFailure.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

namespace deadlanes::server {
namespace {

// Runs at each open, so every statement must tolerate existing tables. The key on (campaign_guid,
// day) is what makes a repeated log detectable. ranking_board lists its columns in the order
// Ranking sorts by, and campaigns_by_player serves the best-campaign lookup in AddLog.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS logs (
  campaign_guid TEXT NOT NULL,
  day INTEGER NOT NULL,
  player_guid TEXT NOT NULL,
  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
  record TEXT NOT NULL,
  PRIMARY KEY (campaign_guid, day)
);
CREATE TABLE IF NOT EXISTS campaigns (
  campaign_guid TEXT PRIMARY KEY,
  player_guid TEXT NOT NULL,
  player_name TEXT NOT NULL,
  country TEXT NOT NULL,
  day INTEGER NOT NULL,
  total_income INTEGER NOT NULL,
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
  total_income INTEGER NOT NULL,
  PRIMARY KEY (player_guid, gold)
);
CREATE INDEX IF NOT EXISTS ranking_board ON ranking (gold, total_income DESC, day DESC, player_guid);
)sql";

// A prepared statement with bound parameters, finalised on every path.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, but the columns in Text and Int from 0. SQLITE_TRANSIENT makes
    // SQLite copy the text, which temporaries such as best.Text(0) in AddLog need.
    Statement& Bind(int i, const std::string& v) {
        Check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, long long v) {
        Check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    // True while a row is there.
    bool Step() {
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    std::string Text(int col) {
        // The text is fetched before its byte count, since the fetch may convert the value. NULL
        // becomes an empty string.
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s_, col))) : "";
    }
    long long Int(int col) { return sqlite3_column_int64(s_, col); }

  private:
    void Check(int rc) {
        if (rc != SQLITE_OK) throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close.
        std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreFailure("cannot open the SQLite file " + path + ": " + why);
    }
    // A statement waits up to 5000 ms for another connection's lock before it fails as busy; set
    // first so that it covers the schema too.
    sqlite3_busy_timeout(db_, 5000);
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec(kSchema);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    if (db_) sqlite3_close(db_);
}

void SqliteStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreFailure("SQLite " + path_ + ": " + why);
    }
}

Store::AddResult SqliteStore::AddLog(const CampaignLog& log) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so a wait for another process happens here and
    // not halfway through. It stands outside the try because a failed BEGIN leaves nothing to roll
    // back.
    Exec("BEGIN IMMEDIATE");
    try {
        Statement insert(db_,
                         "INSERT INTO logs (campaign_guid, day, player_guid, record) "
                         "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
        insert.Bind(1, log.campaignGuid).Bind(2, log.day).Bind(3, log.playerGuid);
        insert.Bind(4, log.record).Step();
        // Must be read straight after the insert: zero changes means this campaign and day were
        // already stored, so the campaign and the boards stay as they are.
        if (sqlite3_changes(db_) == 0) {
            Exec("ROLLBACK");
            return AddResult::Duplicate;
        }
        // A late log is kept in logs but does not turn the campaign back: with day 12 stored, day
        // 9 fails the WHERE and no column changes.
        Statement campaign(db_,
                           "INSERT INTO campaigns (campaign_guid, player_guid, player_name, "
                           "country, day, total_income, gold) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                           "ON CONFLICT (campaign_guid) DO UPDATE SET player_name = "
                           "excluded.player_name, country = excluded.country, day = excluded.day, "
                           "total_income = excluded.total_income, gold = excluded.gold "
                           "WHERE excluded.day >= campaigns.day");
        campaign.Bind(1, log.campaignGuid).Bind(2, log.playerGuid).Bind(3, log.playerName);
        campaign.Bind(4, log.country).Bind(5, log.day).Bind(6, log.totalIncome);
        campaign.Bind(7, log.usedGold ? 1LL : 0LL).Step();
        // The player's entry on each board: their best campaign there, or none.
        for (long long gold = 0; gold <= 1; ++gold) {
            // Both boards are redone from campaigns, since one log can move a campaign between
            // them. If a player's only campaign starts using gold, pass 0 finds nothing and
            // deletes the old entry, and pass 1 writes the new one. Recomputing also lets an entry
            // fall when its campaign's income does.
            Statement best(db_,
                           "SELECT campaign_guid, player_name, country, day, total_income "
                           "FROM campaigns WHERE player_guid = ?1 AND gold = ?2 "
                           "ORDER BY total_income DESC, day DESC LIMIT 1");
            best.Bind(1, log.playerGuid).Bind(2, gold);
            if (best.Step()) {
                Statement put(db_,
                              "INSERT INTO ranking (player_guid, gold, campaign_guid, "
                              "player_name, country, day, total_income) VALUES (?1, ?2, ?3, ?4, "
                              "?5, ?6, ?7) ON CONFLICT (player_guid, gold) DO UPDATE SET "
                              "campaign_guid = excluded.campaign_guid, player_name = "
                              "excluded.player_name, country = excluded.country, day = "
                              "excluded.day, total_income = excluded.total_income");
                put.Bind(1, log.playerGuid).Bind(2, gold).Bind(3, best.Text(0));
                put.Bind(4, best.Text(1)).Bind(5, best.Text(2)).Bind(6, best.Int(3));
                put.Bind(7, best.Int(4)).Step();
            } else {
                Statement drop(db_, "DELETE FROM ranking WHERE player_guid = ?1 AND gold = ?2");
                drop.Bind(1, log.playerGuid).Bind(2, gold).Step();
            }
        }
        Exec("COMMIT");
        return AddResult::Added;
    } catch (...) {
        // Called directly because Exec could throw and replace the first error; a failure here,
        // such as no open transaction, is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<RankingRow> SqliteStore::Ranking(bool gold, int maxRows) {
    std::lock_guard lock(mutex_);
    Statement q(db_,
                "SELECT player_guid, player_name, day, country, total_income FROM ranking "
                "WHERE gold = ?1 ORDER BY total_income DESC, day DESC, player_guid LIMIT ?2");
    // SQLite reads a negative LIMIT as no limit, so a negative maxRows is turned into 0 rows.
    q.Bind(1, gold ? 1LL : 0LL).Bind(2, static_cast<long long>(maxRows < 0 ? 0 : maxRows));
    std::vector<RankingRow> rows;
    while (q.Step())
        rows.push_back({q.Text(0), q.Text(1), static_cast<int>(q.Int(2)), q.Text(3), q.Int(4)});
    return rows;
}

long long SqliteStore::LogCount() {
    std::lock_guard lock(mutex_);
    Statement q(db_, "SELECT COUNT(*) FROM logs");
    return q.Step() ? q.Int(0) : 0;
}

}  // namespace deadlanes::server
