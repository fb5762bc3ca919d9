/*
 * Stores logs, campaigns and boards in SQLite, with one writing connection behind mutex_ and a
 * pool of read-only ones. AddLog queues an upload, and one caller commits whole batches through
 * CommitBatch, AddOne and PutEntries, which keeps the ranking table at one row per player and
 * board. A commit that may alter a board raises commits_, and CachedRanking compares that count
 * with the one its boards in memory were read at. A store in memory has a single connection, so
 * its reads take the writer's lock too. Locks nest in one order, cacheMutex_ before mutex_.
 */
#include "server/sqlite_store.h"

#include "server/store_schema.h"

#include <algorithm>
#include <chrono>

#include <sqlite3.h>

namespace deadlanes::server {
namespace {

// A prepared statement with bound parameters, finalised on every path.
class Statement {
  public:
    // When preparing fails SQLite leaves the handle null, so nothing leaks although the destructor
    // does not run for a constructor that throws.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
            throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as best.Text(0) may be
        // bound. Parameters count from 1, while the columns of Text and Int count from 0.
        Check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int i, long long v) {
        Check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    // True while a row is there.
    bool Step() {
        // A statement without rows does its work in the first call and returns false, so callers
        // that insert or delete ignore the result and count on the exception for failures.
        int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    std::string Text(int col) {
        // An SQL NULL comes as a null pointer and is read as an empty text. The length is asked
        // for after the text, since it then belongs to the UTF-8 form just returned.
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

sqlite3* SqliteStore::Open(bool readOnly) {
    sqlite3* db = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // NOMUTEX turns off SQLite's own locking of a connection, so two threads must not use one at
    // the same time. mutex_ sees to that for db_, the pool for the readers and cacheMutex_ for
    // cacheDb_.
    int rc = sqlite3_open_v2(path_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open still gives a handle as a rule, which holds the message and has to be
        // closed. The message is therefore copied first. The handle is null when SQLite could not
        // allocate it, and closing null does nothing.
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StoreFailure("cannot open the SQLite file " + path_ + ": " + why);
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

SqliteStore::SqliteStore(const std::string& path) : path_(path), memory_(path == ":memory:") {
    db_ = Open(false);
    try {
        // With a write-ahead log the readers keep their view of the file while the writer commits,
        // so neither waits for the other.
        Exec(db_, "PRAGMA journal_mode=WAL");
        // Every acknowledged upload is on the disk: the commit waits for its sync.
        Exec(db_, "PRAGMA synchronous=FULL");
        Exec(db_, StoreSchema(SqlDialect::kSqlite).c_str());
        // Comes after the writer, which creates the file and its tables: a read-only connection
        // can do neither. A second connection to ":memory:" would see a separate, empty database,
        // so there the writer's is shared.
        cacheDb_ = memory_ ? db_ : Open(true);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the connection is closed
        // here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    // The statement goes before its connection, because sqlite3_close refuses one that still has
    // statements.
    sqlite3_finalize(versionQuery_);
    for (sqlite3* r : allReaders_) sqlite3_close(r);
    // In memory both names hold the same connection, which must be closed once.
    if (cacheDb_ && cacheDb_ != db_) sqlite3_close(cacheDb_);
    if (db_) sqlite3_close(db_);
}

void SqliteStore::Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite: it is copied, then freed with sqlite3_free, which accepts
        // null.
        std::string why = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw StoreFailure("SQLite " + path_ + ": " + why);
    }
}

// A reading connection for one call: its own, or the writer's (behind its lock) for a store in
// memory.
class SqliteStore::Reader {
  public:
    explicit Reader(SqliteStore& s) : s_(s) {
        if (s.memory_) {
            // Held for the Reader's whole life. The mutex is not recursive, so a method that
            // already holds mutex_ must not create a Reader, or a store in memory would wait for
            // itself.
            lock_ = std::unique_lock(s.mutex_);
            db_ = s.db_;
        } else {
            db_ = s.AcquireReader();
        }
    }
    ~Reader() {
        if (!s_.memory_) s_.ReleaseReader(db_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    sqlite3* get() const { return db_; }

  private:
    SqliteStore& s_;
    std::unique_lock<std::mutex> lock_;
    sqlite3* db_ = nullptr;
};

sqlite3* SqliteStore::AcquireReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!readers_.empty()) {
            sqlite3* db = readers_.back();
            readers_.pop_back();
            return db;
        }
    }
    // Opened outside the lock, so a slow open does not hold up threads that return or take a
    // reader. The pool grows to the largest number of reads that ran at once and is closed in the
    // destructor.
    sqlite3* db = Open(true);
    std::lock_guard lock(readersMutex_);
    allReaders_.push_back(db);
    return db;
}

void SqliteStore::ReleaseReader(sqlite3* db) {
    std::lock_guard lock(readersMutex_);
    readers_.push_back(db);
}

// Uploads that arrive while a commit is being synced wait for the next one, which takes them
// all: one sync for many uploads, and none acknowledged before its commit is on the disk.
Store::AddResult SqliteStore::AddLog(const CampaignLog& log) {
    Pending mine;
    mine.log = &log;
    std::unique_lock lock(queueMutex_);
    // The queue holds a pointer into this call's stack. That works because the call does not
    // return before its upload has been taken through a commit.
    queue_.push_back(&mine);
    if (committing_) {
        queueDone_.wait(lock, [&] { return mine.done; });
    } else {
        committing_ = true;
        // The first caller commits for the others until the queue is empty. Say A arrives alone
        // and B and C during its sync: the second round commits B and C with one sync, and A
        // returns after it.
        while (!queue_.empty()) {
            std::vector<Pending*> batch;
            batch.swap(queue_);
            // Released while the commit runs, so that further uploads can queue up for the next
            // round.
            lock.unlock();
            CommitBatch(batch);
            // Counted before any of them is answered, so a board read after the answer shows it.
            if (ChangesTheBoards(batch)) ++commits_;
            lock.lock();
            // Set under the lock, so a waiter cannot miss the change between its test and its
            // sleep. Once the lock is free the waiters may return and their entries are gone, so
            // the batch is not used afterwards.
            for (Pending* p : batch) p->done = true;
            queueDone_.notify_all();
        }
        // Cleared under the same hold of the lock that found the queue empty. An upload therefore
        // either is seen by the loop or finds no committer and becomes one.
        committing_ = false;
    }
    if (!mine.error.empty()) throw StoreFailure(mine.error);
    return mine.result;
}

void SqliteStore::CommitBatch(const std::vector<Pending*>& batch) {
    std::lock_guard lock(mutex_);
    try {
        // IMMEDIATE takes the file's write lock now, so any wait for another process is over
        // before the first upload is handled. If it fails, the whole batch fails.
        Exec(db_, "BEGIN IMMEDIATE");
    } catch (const StoreFailure& e) {
        for (Pending* p : batch) p->error = e.what();
        return;
    }
    for (Pending* p : batch) {
        // Each upload on its own savepoint: one that fails leaves the others.
        try {
            Exec(db_, "SAVEPOINT one");
            p->result = AddOne(*p->log, &p->entries);
            Exec(db_, "RELEASE one");
        } catch (const StoreFailure& e) {
            p->error = e.what();
            // ROLLBACK TO undoes the upload's changes but keeps the savepoint, and the RELEASE
            // after it removes that. Both bypass Exec, so a second failure does not throw out of
            // the handler.
            sqlite3_exec(db_, "ROLLBACK TO one", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, "RELEASE one", nullptr, nullptr, nullptr);
        }
    }
    try {
        Exec(db_, "COMMIT");
    } catch (const StoreFailure& e) {
        // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
        // Nothing of the batch was stored, so each upload gets the error, which AddLog looks at
        // before the result.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Pending* p : batch) p->error = e.what();
    }
}

// Whether the committed uploads may have changed a board in memory: a player's entry on it or
// one that would enter it (a full board's last row is what a new entry must beat). Most uploads
// under load are of players far from the top, and leave the boards as they are.
bool SqliteStore::ChangesTheBoards(const std::vector<Pending*>& batch) {
    std::lock_guard lock(cacheMutex_);
    for (Pending* p : batch) {
        if (!p->error.empty() || p->result != AddResult::Added) continue;
        for (const Entry& e : p->entries) {
            const auto& board = cache_[e.gold ? 1 : 0];
            // A board not yet read, or one with room left, counts as changed without a closer
            // look.
            if (!board || static_cast<int>(board->size()) < cacheRows_) return true;
            for (const RankingRow& row : *board)
                if (row.playerGuid == p->log->playerGuid) return true;
            // The board can be empty here when it was read with a limit of 0. The test keeps
            // back() from being called on it.
            if (!e.present || board->empty()) continue;
            // The board's order: income, then day, both highest first, then the guid's bytes.
            const RankingRow& last = board->back();
            // With a last row of income 5000 on day 10, an entry of 5000 on day 12 changes the
            // board and one of 4000 does not. At 5000 on day 10 the lower guid wins. This must
            // match the ORDER BY in ReadBoard.
            if (e.income != last.totalIncome ? e.income > last.totalIncome
                : e.day != last.day          ? e.day > last.day
                                             : p->log->playerGuid < last.playerGuid)
                return true;
        }
    }
    return false;
}

Store::AddResult SqliteStore::AddOne(const CampaignLog& log, std::vector<Entry>* entries) {
    {
        Statement insert(db_,
                         "INSERT INTO logs (campaign_guid, day, player_guid, record) "
                         "VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING");
        insert.Bind(1, log.campaignGuid).Bind(2, log.day).Bind(3, log.playerGuid);
        insert.Bind(4, log.record).Step();
        // The log was there already, so nothing else is touched and sending it again does no harm.
        if (sqlite3_changes(db_) == 0) return AddResult::Duplicate;
        // The row keeps the state of the campaign's latest day. If day 7 is stored and day 5
        // arrives late, its log is added but the WHERE leaves the totals of day 7.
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
        // Runs after the campaign's row is written, since it picks the best campaign from that
        // table.
        PutEntries(log.playerGuid, entries);
        return AddResult::Added;
    }
}

// The player's entry on each board: their best campaign there, or none (none when hidden).
void SqliteStore::PutEntries(const std::string& playerGuid, std::vector<Entry>* entries) {
    Statement hidden(db_, "SELECT 1 FROM hidden WHERE player_guid = ?1");
    hidden.Bind(1, playerGuid);
    bool isHidden = hidden.Step();
    // Both boards are redone each time: a later day can change a campaign's gold, and its entry
    // then has to leave one board and join the other.
    for (long long gold = 0; gold <= 1; ++gold) {
        Statement best(db_,
                       "SELECT campaign_guid, player_name, country, day, total_income "
                       "FROM campaigns WHERE player_guid = ?1 AND gold = ?2 "
                       "ORDER BY total_income DESC, day DESC LIMIT 1");
        best.Bind(1, playerGuid).Bind(2, gold);
        bool any = !isHidden && best.Step();
        // One entry per board, even when the player has none there. ChangesTheBoards needs that to
        // notice a player who dropped off.
        entries->push_back(
            {gold == 1, any, any ? best.Int(4) : 0, any ? static_cast<int>(best.Int(3)) : 0});
        if (any) {
            Statement put(db_,
                          "INSERT INTO ranking (player_guid, gold, campaign_guid, "
                          "player_name, country, day, total_income) VALUES (?1, ?2, ?3, ?4, "
                          "?5, ?6, ?7) ON CONFLICT (player_guid, gold) DO UPDATE SET "
                          "campaign_guid = excluded.campaign_guid, player_name = "
                          "excluded.player_name, country = excluded.country, day = "
                          "excluded.day, total_income = excluded.total_income");
            put.Bind(1, playerGuid).Bind(2, gold).Bind(3, best.Text(0));
            put.Bind(4, best.Text(1)).Bind(5, best.Text(2)).Bind(6, best.Int(3));
            put.Bind(7, best.Int(4)).Step();
        } else {
            Statement drop(db_, "DELETE FROM ranking WHERE player_guid = ?1 AND gold = ?2");
            drop.Bind(1, playerGuid).Bind(2, gold).Step();
        }
    }
}

Store::LastDay SqliteStore::LastDayOf(const std::string& campaignGuid) {
    Reader r(*this);
    Statement q(r.get(),
                "SELECT day, total_income, player_guid FROM (SELECT day, total_income, "
                "player_guid FROM campaigns WHERE campaign_guid = ?1 UNION ALL SELECT day, "
                "total_income, player_guid FROM plain_logs WHERE campaign_guid = ?1) AS days "
                "ORDER BY day DESC LIMIT 1");
    q.Bind(1, campaignGuid);
    LastDay last;
    // The highest day of both tables wins. With no log of the campaign, the default LastDay is
    // returned.
    if (q.Step()) last = {static_cast<int>(q.Int(0)), q.Int(1), q.Text(2)};
    return last;
}

// Leaves campaigns and ranking alone, so such a log counts for LastDayOf but puts nobody on a
// board, and commits_ need not rise.
Store::AddResult SqliteStore::AddPlainLog(const CampaignLog& log) {
    std::lock_guard lock(mutex_);
    Statement insert(db_,
                     "INSERT INTO plain_logs (campaign_guid, day, player_guid, total_income, "
                     "record) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING");
    insert.Bind(1, log.campaignGuid).Bind(2, log.day).Bind(3, log.playerGuid);
    insert.Bind(4, log.totalIncome).Bind(5, log.record).Step();
    // sqlite3_changes speaks of the connection's latest insert, update or delete, so it is read
    // before the lock is given up.
    return sqlite3_changes(db_) == 0 ? AddResult::Duplicate : AddResult::Added;
}

std::string SqliteStore::CredentialOf(const std::string& playerGuid) {
    Reader r(*this);
    Statement q(r.get(), "SELECT credential FROM players WHERE player_guid = ?1");
    q.Bind(1, playerGuid);
    return q.Step() ? q.Text(0) : "";
}

// The first digest stays. For a player who has one the insert does nothing and the result is
// false.
bool SqliteStore::SetCredential(const std::string& playerGuid, const std::string& digest) {
    std::lock_guard lock(mutex_);
    Statement insert(db_,
                     "INSERT INTO players (player_guid, credential) VALUES (?1, ?2) "
                     "ON CONFLICT DO NOTHING");
    insert.Bind(1, playerGuid).Bind(2, digest).Step();
    return sqlite3_changes(db_) > 0;
}

bool SqliteStore::Hide(const std::string& playerGuid, bool hidden, const std::string& reason) {
    std::lock_guard lock(mutex_);
    Exec(db_, "BEGIN IMMEDIATE");
    try {
        Statement known(db_,
                        "SELECT 1 FROM campaigns WHERE player_guid = ?1 UNION ALL SELECT 1 "
                        "FROM plain_logs WHERE player_guid = ?1 LIMIT 1");
        known.Bind(1, playerGuid);
        // A player counts as known through a campaign or a plain log. A credential alone is not
        // enough.
        if (!known.Step()) {
            Exec(db_, "ROLLBACK");
            return false;
        }
        if (hidden) {
            Statement put(db_,
                          "INSERT INTO hidden (player_guid, reason) VALUES (?1, ?2) ON "
                          "CONFLICT (player_guid) DO UPDATE SET reason = excluded.reason");
            put.Bind(1, playerGuid).Bind(2, reason).Step();
        } else {
            Statement drop(db_, "DELETE FROM hidden WHERE player_guid = ?1");
            drop.Bind(1, playerGuid).Step();
        }
        std::vector<Entry> entries;
        // Follows the change to the hidden table, which it reads to remove the player's entries or
        // put the best ones back. The list it fills is not used here.
        PutEntries(playerGuid, &entries);
        Exec(db_, "COMMIT");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Raised without asking ChangesTheBoards, so the next CachedRanking reads the boards again.
    ++commits_;
    return true;
}

Store::PlayerPage SqliteStore::PlayerDays(const std::string& playerGuid, int maxDays) {
    Reader r(*this);
    PlayerPage page;
    Statement hidden(r.get(), "SELECT 1 FROM hidden WHERE player_guid = ?1");
    hidden.Bind(1, playerGuid);
    // A hidden player gets the same untouched page as an unknown one.
    if (hidden.Step()) return page;
    // The campaign uploaded to last: the log added last (the rowid grows with each).
    Statement current(r.get(),
                      "SELECT c.campaign_guid, c.player_name, c.country, c.gold FROM logs AS l "
                      "JOIN campaigns AS c ON c.campaign_guid = l.campaign_guid WHERE "
                      "l.player_guid = ?1 ORDER BY l.rowid DESC LIMIT 1");
    current.Bind(1, playerGuid);
    if (!current.Step()) return page;
    page.found = true;
    page.campaignGuid = current.Text(0);
    page.playerName = current.Text(1);
    page.country = current.Text(2);
    page.gold = current.Int(3) != 0;
    Statement days(r.get(),
                   "SELECT day, record FROM logs WHERE campaign_guid = ?1 ORDER BY day DESC "
                   "LIMIT ?2");
    days.Bind(1, page.campaignGuid).Bind(2, static_cast<long long>(maxDays));
    while (days.Step()) page.days.push_back({static_cast<int>(days.Int(0)), days.Text(1)});
    // The query takes the latest days, newest first, and this puts them in playing order. Of days
    // 1 to 9 with maxDays 3 it reads 9, 8, 7 and returns 7, 8, 9.
    std::reverse(page.days.begin(), page.days.end());
    return page;
}

std::vector<Store::FoundRow> SqliteStore::Search(bool gold, const std::string& text, int maxRows) {
    Reader r(*this);
    // The inner count is of all rows of the board that rank ahead, so a match keeps its true
    // place: players at 4 and 17 come back as 4 and 17, not 1 and 2. Its comparison has to follow
    // the board's order.
    Statement q(r.get(),
                "SELECT player_guid, player_name, day, country, total_income, (SELECT COUNT(*) "
                "FROM ranking AS b WHERE b.gold = a.gold AND (b.total_income > a.total_income "
                "OR (b.total_income = a.total_income AND (b.day > a.day OR (b.day = a.day AND "
                "b.player_guid < a.player_guid))))) + 1 FROM ranking AS a WHERE a.gold = ?1 AND "
                "a.player_name LIKE ?2 ESCAPE '\\' ORDER BY total_income DESC, day DESC, "
                "player_guid LIMIT ?3");
    q.Bind(1, gold ? 1LL : 0LL).Bind(2, ContainsPattern(text));
    q.Bind(3, static_cast<long long>(maxRows));
    std::vector<FoundRow> rows;
    while (q.Step())
        rows.push_back(
            {q.Int(5), {q.Text(0), q.Text(1), static_cast<int>(q.Int(2)), q.Text(3), q.Int(4)}});
    return rows;
}

std::vector<RankingRow> SqliteStore::ReadBoard(sqlite3* db, bool gold, int maxRows) {
    Statement q(db,
                "SELECT player_guid, player_name, day, country, total_income FROM ranking "
                "WHERE gold = ?1 ORDER BY total_income DESC, day DESC, player_guid LIMIT ?2");
    // SQLite reads a negative LIMIT as no limit at all, so a negative maxRows is turned into 0.
    q.Bind(1, gold ? 1LL : 0LL).Bind(2, static_cast<long long>(maxRows < 0 ? 0 : maxRows));
    std::vector<RankingRow> rows;
    while (q.Step())
        rows.push_back({q.Text(0), q.Text(1), static_cast<int>(q.Int(2)), q.Text(3), q.Int(4)});
    return rows;
}

std::vector<RankingRow> SqliteStore::Ranking(bool gold, int maxRows) {
    Reader r(*this);
    return ReadBoard(r.get(), gold, maxRows);
}

std::shared_ptr<const std::vector<RankingRow>> SqliteStore::CachedRanking(bool gold, int maxRows) {
    auto now = std::chrono::steady_clock::now();
    // This process's commits are counted as they happen, so a board read after an upload's
    // answer shows it. Another process's are seen through the file's data version, read at most
    // every kOtherWritersMs: a board request costs no SQLite call and no file lock in between.
    unsigned long long commits = commits_.load();
    std::lock_guard lock(cacheMutex_);
    // Looking at the first board is enough, since both are filled together and dropped together.
    bool same = cache_[0] && maxRows == cacheRows_ && commits == cacheCommits_;
    if (same && (memory_ || now - cacheChecked_ < std::chrono::milliseconds(kOtherWritersMs)))
        return cache_[gold ? 1 : 0];
    std::unique_lock writer(mutex_, std::defer_lock);
    // In memory cacheDb_ is the writer's connection, and a BEGIN in the middle of an upload's
    // transaction would fail.
    if (memory_) writer.lock();
    try {
        long long version = -1;
        if (!memory_) {
            // The data version changes with every commit of any other connection to the file.
            if (!versionQuery_ && sqlite3_prepare_v2(cacheDb_, "PRAGMA data_version", -1,
                                                     &versionQuery_, nullptr) != SQLITE_OK)
                throw StoreFailure(std::string("SQLite: ") + sqlite3_errmsg(cacheDb_));
            if (sqlite3_step(versionQuery_) == SQLITE_ROW)
                version = sqlite3_column_int64(versionQuery_, 0);
            // Ends the statement's read of the file and readies it for the next check.
            sqlite3_reset(versionQuery_);
            cacheChecked_ = now;
        }
        // The writer is another connection than cacheDb_, so this process's own commits move the
        // version as well. In memory, same is already false whenever this point is reached.
        if (!same || version != cacheVersion_) {
            // One transaction gives both boards the same view of the file, even if an upload is
            // committed between the two reads.
            Exec(cacheDb_, "BEGIN");
            try {
                for (int b = 0; b < 2; ++b)
                    cache_[b] = std::make_shared<const std::vector<RankingRow>>(
                        ReadBoard(cacheDb_, b == 1, maxRows));
            } catch (...) {
                sqlite3_exec(cacheDb_, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            Exec(cacheDb_, "COMMIT");
            // Both marks were taken before the boards were read. A commit that slipped in between
            // makes them too old, which costs one more read. Marks taken afterwards could pass an
            // outdated board off as current.
            cacheVersion_ = version;
            cacheRows_ = maxRows;
            cacheCommits_ = commits;
        }
        return cache_[gold ? 1 : 0];
    } catch (const StoreFailure&) {
        // Not answered from memory: the request goes to a worker, which reports the failure.
        cache_[0].reset();
        cache_[1].reset();
        return nullptr;
    }
}

long long SqliteStore::LogCount() {
    Reader r(*this);
    // Counts both kinds of log.
    Statement q(r.get(), "SELECT (SELECT COUNT(*) FROM logs) + (SELECT COUNT(*) FROM plain_logs)");
    return q.Step() ? q.Int(0) : 0;
}

}  // namespace deadlanes::server
