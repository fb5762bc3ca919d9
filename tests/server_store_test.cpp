// The game server's store, the same cases on SQLite and on a real throw-away PostgreSQL server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/platform/app_services.h"
#include "server/game_server.h"
#include "server/postgres_store.h"
#include "server/sqlite_store.h"
#include "support/throwaway_postgres.h"

namespace {

using namespace deadlanes::server;

// Builds the log that most tests upload. An empty name stands for "Name of " plus the player, so a
// test cannot send an empty name through here. The record holds only the day, so two logs of one
// day differ in their columns and not in their record.
CampaignLog Log(const std::string& player, const std::string& campaign, int day, long long income,
                bool gold = false, const std::string& name = "") {
    CampaignLog l;
    l.playerGuid = player;
    l.campaignGuid = campaign;
    l.playerName = name.empty() ? "Name of " + player : name;
    l.country = "DE";
    l.day = day;
    l.totalIncome = income;
    l.usedGold = gold;
    l.record = "{\"day\":" + std::to_string(day) + "}";
    return l;
}

// Turns rows into "guid:income" strings, so that one comparison checks both the order and the
// values: player a with 300 becomes "a:300". Name, day and country are left out, and a test that
// cares about them must check them itself.
std::vector<std::string> Players(const std::vector<RankingRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.playerGuid + ":" + std::to_string(r.totalIncome));
    return out;
}

// Runs each case once per backend, chosen by the parameter string. Each test starts on an empty
// database of its own, either a fresh PostgreSQL server or a file in a fresh directory, and Open
// can be called again for a second store on the same data.
class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        // The match is on the exact string, and any other parameter falls through to SQLite, so
        // this text and the one in the instantiation must stay equal.
        if (GetParam() == "PostgreSQL") {
            pg_ = std::make_unique<deadlanes::testing::ThrowawayPostgres>();
            // The skip returns from SetUp with store_ still null. GoogleTest then leaves the test
            // body out but still calls TearDown, which therefore has to cope with members that
            // were never set.
            if (!pg_->ok()) GTEST_SKIP() << "no PostgreSQL for this test: " << pg_->why();
        } else {
            std::string tmpl =
                (std::filesystem::temp_directory_path() / "deadlanes-store-XXXXXX").string();
            // mkdtemp replaces the X's in the buffer it is given, so it needs a writable string,
            // and dir_ takes the name only afterwards. If it fails, dir_ stays empty and TearDown
            // removes nothing.
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            dir_ = tmpl;
        }
        store_ = Open();
    }
    void TearDown() override {
        // The store goes first, while its database still exists; after it the server, and last the
        // directory.
        store_.reset();
        pg_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Another server process on the same database.
    std::unique_ptr<Store> Open() {
        // pg_ decides the backend here too, so a second call reaches the same server or the same
        // file as store_.
        if (pg_) return std::make_unique<PostgresStore>(pg_->conninfo(), 2);
        return std::make_unique<SqliteStore>(dir_ + "/server.db");
    }
    std::unique_ptr<deadlanes::testing::ThrowawayPostgres> pg_;
    std::string dir_;
    std::unique_ptr<Store> store_;
};

// A log is identified by its campaign and day, and the board follows the campaign's highest day,
// not the last arrival. Day 2 comes after day 3 here: it is stored, but the row stays at day 3
// with 400.
TEST_P(StoreTest, SameCampaignAndDayCountOnceAndAnOlderDayNeverRollsBack) {
    Store& s = *store_;
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 400)), Store::AddResult::Added);
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 400)), Store::AddResult::Duplicate);
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 999)), Store::AddResult::Duplicate);  // first one stays
    EXPECT_EQ(s.AddLog(Log("a", "c1", 2, 250)), Store::AddResult::Added);      // late arrival
    // Four uploads leave two logs, day 3 and day 2.
    EXPECT_EQ(s.LogCount(), 2);
    auto rows = s.Ranking(false, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].day, 3);
    EXPECT_EQ(rows[0].totalIncome, 400);
    EXPECT_EQ(rows[0].country, "DE");
}

// A player has at most one row on each board: of the campaigns belonging to that board, the one
// whose latest day has the highest income.
TEST_P(StoreTest, EachPlayerHasTheirBestCampaignOnEachBoard) {
    Store& s = *store_;
    s.AddLog(Log("a", "c1", 1, 100));
    s.AddLog(Log("a", "c1", 2, 250));
    s.AddLog(Log("a", "c2", 1, 300));
    s.AddLog(Log("b", "c3", 5, 1000, true));
    s.AddLog(Log("c", "c4", 1, 200));
    // Campaign c1 stands at 250 after its day 2 and c2 at 300, so a shows 300. b used gold and
    // appears on the other board only.
    EXPECT_EQ(Players(s.Ranking(false, 10)), (std::vector<std::string>{"a:300", "c:200"}));
    EXPECT_EQ(Players(s.Ranking(true, 10)), (std::vector<std::string>{"b:1000"}));

    // c1 uses gold on day 3: it moves to the gold board; a keeps c2 on the other one.
    s.AddLog(Log("a", "c1", 3, 500, true));
    EXPECT_EQ(Players(s.Ranking(false, 10)), (std::vector<std::string>{"a:300", "c:200"}));
    EXPECT_EQ(Players(s.Ranking(true, 10)), (std::vector<std::string>{"b:1000", "a:500"}));
    EXPECT_EQ(s.Ranking(true, 10)[1].day, 3);
}

// The incomes are 0, 10, up to 290, then 5000 and 4000 for the two odd names, so the ten rows
// asked for are 5000, 4000 and 290 down to 220.
TEST_P(StoreTest, BoardIsBoundedAndTextIsKeptAsSent) {
    Store& s = *store_;
    for (int i = 0; i < 30; ++i)
        s.AddLog(Log("p" + std::to_string(i), "c" + std::to_string(i), 1, 10 * i));
    // The quote would end a string literal if the name were pasted into a statement. It has to
    // come back byte for byte.
    const std::string sql = "Robert'); DROP TABLE logs; --";
    // Tags, quotes, a two-byte UTF-8 letter and a final backslash: the store must neither escape
    // nor strip them.
    const std::string markup = "<color=red>Zed</color> \"\xC3\xA9\" \\";
    s.AddLog(Log("x", "cx", 2, 5000, false, sql));
    s.AddLog(Log("y", "cy", 2, 4000, false, markup));
    auto rows = s.Ranking(false, 10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].playerName, sql);
    EXPECT_EQ(rows[1].playerName, markup);
    EXPECT_EQ(rows[2].totalIncome, 290);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].totalIncome, rows[i].totalIncome);
    // 30 numbered players and the two names. The limit of ten bounds what is read, not what is
    // kept, and the table outlived the first name.
    EXPECT_EQ(s.LogCount(), 32);
}

// Two stores write to one database from four threads. The player "same" makes them all compete for
// a single ranking row, while the p players give each upload an unrelated row.
TEST_P(StoreTest, TwoServersOnOneDatabaseLoseNoLog) {
    std::unique_ptr<Store> other = Open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Odd threads use the second store and even ones the first, so each store also serves
            // two threads at once.
            Store& s = t % 2 ? *other : *store_;
            for (int i = 0; i < 25; ++i) {
                // Gives each upload a number of its own from 0 to 99: thread 2 at i = 3 gets 53.
                // No campaign is repeated, so a missing log can only be a lost one.
                int n = t * 25 + i;
                s.AddLog(Log("same", "c" + std::to_string(n), 1, n));
                s.AddLog(Log("p" + std::to_string(n), "d" + std::to_string(n), 1, n));
            }
        });
    for (auto& th : threads) th.join();
    // 100 numbers with two logs each.
    EXPECT_EQ(store_->LogCount(), 200);
    auto rows = other->Ranking(false, 1000);
    EXPECT_EQ(rows.size(), 101u);  // 100 players and "same" once
    // "same" and p99 both reach 99, so only the income of the first row is checked and not whose
    // it is.
    EXPECT_EQ(rows[0].totalIncome, 99);
}

// The lambda makes the parameter the end of the test's name. GoogleTest accepts only letters,
// digits and underscores there, so a new backend's string must keep to them.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

}  // namespace

// ---- SQLite: readers beside the writer, the board in memory, commits on the disk ----

class SqliteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-sqlite-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    // The stores are local to the test bodies, so they are closed by the time the directory is
    // removed.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

// A second connection holds the write lock while an upload waits for it. Reads must still answer
// at once with the committed state, both from the file and from memory.
TEST_F(SqliteTest, ReadsDoNotWaitForAWriterThatIsStuck) {
    SqliteStore store(dir_ + "/server.db");
    store.AddLog(Log("a", "c1", 1, 100));
    // Has the board in memory before the lock is taken, so that the later read of it is of a board
    // already built.
    ASSERT_NE(store.CachedRanking(false, 10), nullptr);
    // Another process holds the file's write lock: the store's next upload waits for it.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ + "/server.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock straight away, without needing a write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The upload blocks, so it needs a thread of its own. The failure is caught because an
    // exception leaving a std::thread ends the whole process; the count at the end shows whether
    // the log went in.
    std::thread writer([&] {
        try {
            store.AddLog(Log("b", "c2", 1, 200));
        } catch (const StoreFailure&) {
        }
    });
    // Gives the writer time to reach the lock. Otherwise the reads could be over before anything
    // was stuck.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto start = std::chrono::steady_clock::now();
    // One row, not two: b's upload has not been committed yet. These checks are EXPECTs because an
    // ASSERT would return past the join, and destroying a joinable thread terminates the process.
    EXPECT_EQ(store.Ranking(false, 10).size(), 1u);
    EXPECT_EQ(store.LogCount(), 1);
    EXPECT_EQ(store.CachedRanking(false, 10)->size(), 1u);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(waited, 0.5) << "reads waited for the stuck writer";
    // Frees the write lock. It has to come before the join, which would otherwise wait on a writer
    // that is itself still waiting.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    writer.join();
    sqlite3_close(other);
    // The stuck upload was delayed and not lost.
    EXPECT_EQ(store.LogCount(), 2);
}

// Compares the returned pointers: the same pointer means the kept board was handed out again, a
// different one that it was rebuilt.
TEST_F(SqliteTest, TheBoardInMemoryIsRebuiltWhenTheFileChangesAndOnlyThen) {
    SqliteStore store(dir_ + "/server.db");
    SqliteStore otherProcess(dir_ + "/server.db");
    store.AddLog(Log("a", "c1", 1, 100));
    auto first = store.CachedRanking(false, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(store.CachedRanking(false, 10), first) << "rebuilt with nothing changed";
    EXPECT_EQ(store.CachedRanking(false, 10)->size(), 1u);
    // The steps run in order on one database, so each expected board includes the uploads of the
    // steps before it.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> board;
        bool elsewhere;  // shows within a moment rather than at once
    } steps[] = {
        {"an upload here",
         [&] { store.AddLog(Log("b", "c2", 1, 300)); },
         {"b:300", "a:100"},
         false},
        {"an upload through another connection to the file",
         [&] { otherProcess.AddLog(Log("c", "c3", 2, 200)); },
         {"b:300", "c:200", "a:100"},
         true},
        {"a better day of a campaign",
         [&] { store.AddLog(Log("a", "c1", 2, 900)); },
         {"a:900", "b:300", "c:200"},
         false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        auto before = store.CachedRanking(false, 10);
        s.change();
        auto start = std::chrono::steady_clock::now();
        auto after = store.CachedRanking(false, 10);
        // Only a change made through the other connection is polled for. A change made through
        // this store gets a single read and must already show in it.
        while (s.elsewhere && after == before &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            after = store.CachedRanking(false, 10);
        }
        // The loop may go on for 2 seconds but the limit is 500 milliseconds, so a board that
        // turns up late fails on its time while its contents are still compared.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_NE(after, before);
        EXPECT_EQ(Players(*after), s.board);
        // The kept board must agree with what Ranking returns, not just with the expected list.
        EXPECT_EQ(Players(*after), Players(store.Ranking(false, 10)));
    }
    // A duplicate changes nothing.
    auto before = store.CachedRanking(false, 10);
    // Campaign c1 already has its day 2 from the last step, so nothing is stored and the pointer
    // below must stay the same.
    EXPECT_EQ(store.AddLog(Log("a", "c1", 2, 900)), Store::AddResult::Duplicate);
    EXPECT_EQ(store.CachedRanking(false, 10), before);
}

// A full board in memory is kept through uploads that cannot change it, and every upload that
// can shows on it at once: one entering at the bottom (on a tie too), a player on it changing.
TEST_F(SqliteTest, AFullBoardInMemoryShowsEveryUploadThatReachesItAtOnce) {
    SqliteStore store(dir_ + "/server.db");
    store.AddLog(Log("a", "ca", 1, 300));
    store.AddLog(Log("b", "cb", 1, 200));
    // Two players and a limit of two make the board full. Asking for it here also puts it in
    // memory, so the uploads below meet a kept board.
    ASSERT_EQ(Players(*store.CachedRanking(false, 2)),
              (std::vector<std::string>{"a:300", "b:200"}));
    // Each step builds on the one before. Rows with equal income and day are ordered by guid, so
    // bb at 250 pushes out c at 250, while d at 250 stays below bb. When a leaves for the gold
    // board, c returns ahead of d, although it was not on the kept board just before.
    struct Step {
        const char* what;
        CampaignLog log;
        std::vector<std::string> board;
    } steps[] = {
        {"below the last row", Log("c", "cc", 1, 100), {"a:300", "b:200"}},
        {"past the last row", Log("c", "cc", 2, 250), {"a:300", "c:250"}},
        {"tied with the last row, a guid before it", Log("bb", "cbb", 2, 250), {"a:300", "bb:250"}},
        {"tied, a guid after it", Log("d", "cd", 2, 250), {"a:300", "bb:250"}},
        {"a player on the board, a new name",
         Log("a", "ca", 2, 300, false, "New"),
         {"a:300", "bb:250"}},
        {"a player on the board leaving it for the gold board",
         Log("a", "ca", 3, 400, true),
         {"bb:250", "c:250"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        store.AddLog(s.log);
        auto board = store.CachedRanking(false, 2);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(Players(*board), s.board);
        EXPECT_EQ(Players(*board), Players(store.Ranking(false, 2)));
        // Players leaves the name out, and the step with the new name changes nothing else in a's
        // row: it is still "a:300". Only this comparison would notice an old name kept in memory.
        std::vector<std::string> names, fresh;
        for (const auto& r : *board) names.push_back(r.playerName);
        for (const auto& r : store.Ranking(false, 2)) fresh.push_back(r.playerName);
        EXPECT_EQ(names, fresh);
        // The gold board is compared after each step as well. It gets its first row in the last
        // one, when a moves there.
        EXPECT_EQ(Players(*store.CachedRanking(true, 2)), Players(store.Ranking(true, 2)));
    }
}

// A file system beneath SQLite that counts the syncs of the write-ahead log.
struct SyncCounter {
    // SQLite calls a file system through plain function pointers that capture nothing, so the
    // state they share has to be static. Only one counter can therefore be in use at a time.
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    // It is never reset, so a test compares the values before and after. It is atomic so that
    // syncs made on other threads count correctly.
    static inline std::atomic<int> walSyncs{0};
    // SQLite allocates the memory for this struct and knows it only as a sqlite3_file, so base
    // must stay the first member for the casts to hold.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool wal;
    };
    // One table shared by all wrapped files, filled when the first file opens successfully.
    static inline sqlite3_io_methods methods{};
    // Gets the underlying file from the wrapper. Each forwarding call needs it twice, once for the
    // method table and once as the argument, because the real methods expect their own struct and
    // not File.
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<File*>(f);
        // The real file system needs a struct of its own size, which File cannot contain because
        // the size is known only at run time.
        file->real = static_cast<sqlite3_file*>(sqlite3_malloc(real->szOsFile));
        // SQLite passes this flag when it opens a write-ahead log, which lets xSync tell the log
        // from the database file later on.
        file->wal = (flags & SQLITE_OPEN_WAL) != 0;
        int rc = real->xOpen(real, name, file->real, flags, out);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            sqlite3_free(file->real);
            // Null methods tell SQLite that there is nothing to close. xClose will not run for
            // this file, which is why the inner memory is freed here.
            file->base.pMethods = nullptr;
            return rc;
        }
        static std::once_flag once;
        // Files may be opened on several threads and they share one table, so it is filled exactly
        // once. Each forwarder looks the real methods up through its own file, so nothing depends
        // on which file came first.
        std::call_once(once, [&] {
            methods = *file->real->pMethods;
            // Frees the inner struct allocated in Open, after the real close has finished with it.
            // The wrapper's memory belongs to SQLite.
            methods.xClose = [](sqlite3_file* f) {
                int rc = Real(f)->pMethods->xClose(Real(f));
                sqlite3_free(Real(f));
                return rc;
            };
            methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
                return Real(f)->pMethods->xRead(Real(f), b, n, o);
            };
            methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                return Real(f)->pMethods->xWrite(Real(f), b, n, o);
            };
            methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
                return Real(f)->pMethods->xTruncate(Real(f), n);
            };
            // The one method that does more than forward. Syncs of the database file pass through
            // uncounted, so a checkpoint writing to it cannot be taken for a synced upload.
            methods.xSync = [](sqlite3_file* f, int flags) {
                if (reinterpret_cast<File*>(f)->wal) ++walSyncs;
                return Real(f)->pMethods->xSync(Real(f), flags);
            };
            methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
                return Real(f)->pMethods->xFileSize(Real(f), n);
            };
            methods.xLock = [](sqlite3_file* f, int l) {
                return Real(f)->pMethods->xLock(Real(f), l);
            };
            methods.xUnlock = [](sqlite3_file* f, int l) {
                return Real(f)->pMethods->xUnlock(Real(f), l);
            };
            methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
                return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
            };
            methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
                return Real(f)->pMethods->xFileControl(Real(f), op, a);
            };
            methods.xSectorSize = [](sqlite3_file* f) {
                return Real(f)->pMethods->xSectorSize(Real(f));
            };
            methods.xDeviceCharacteristics = [](sqlite3_file* f) {
                return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
            };
            // The four shared-memory methods carry the index of the write-ahead log. Without them
            // SQLite could not use that log in its usual shared mode on this file system.
            methods.xShmMap = [](sqlite3_file* f, int i, int n, int e, void volatile** p) {
                return Real(f)->pMethods->xShmMap(Real(f), i, n, e, p);
            };
            methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
                return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
            };
            methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            methods.xShmUnmap = [](sqlite3_file* f, int d) {
                return Real(f)->pMethods->xShmUnmap(Real(f), d);
            };
            methods.xFetch = nullptr;
            methods.xUnfetch = nullptr;
            // Version 2 of the table ends with the shared-memory methods. SQLite therefore does
            // not look for xFetch and xUnfetch, which belong to version 3, and reads come through
            // xRead.
            methods.iVersion = 2;
        });
        file->base.pMethods = &methods;
        return rc;
    }
    SyncCounter() {
        real = sqlite3_vfs_find(nullptr);
        // Copying the whole struct keeps the real functions for deleting, finding and naming
        // files. Only the name, the file size and xOpen are replaced.
        vfs = *real;
        vfs.zName = "deadlanes-sync-counter";
        // SQLite allocates this many bytes for each file it opens, so it must be the size of the
        // wrapper and not that of the real file.
        vfs.szOsFile = sizeof(File);
        vfs.xOpen = &Open;
        // The 1 makes it the default file system, so a store that names none goes through it. The
        // counter must exist before the store opens its files.
        sqlite3_vfs_register(&vfs, 1);
    }
    ~SyncCounter() {
        sqlite3_vfs_unregister(&vfs);
        // Makes the real file system the default again, so that later tests in this process run
        // without the wrapper.
        sqlite3_vfs_register(real, 1);
    }
};

TEST_F(SqliteTest, EveryAcknowledgedUploadIsSyncedToTheDiskBeforeItsAnswer) {
    // Declared before the store and so destroyed after it: the store's files must be closed before
    // their file system is unregistered.
    SyncCounter counter;
    SqliteStore store(dir_ + "/server.db");
    for (int i = 0; i < 20; ++i) {
        // Taken anew for each upload, so the sync has to fall between this upload's call and its
        // answer. One sync at the end for all twenty would fail.
        int before = SyncCounter::walSyncs;
        ASSERT_EQ(store.AddLog(Log("p" + std::to_string(i), "c" + std::to_string(i), 1, i)),
                  Store::AddResult::Added);
        // A power cut right after the answer keeps what the synced log holds.
        EXPECT_GT(SyncCounter::walSyncs, before) << "upload " << i << " was acknowledged unsynced";
    }
}

// ---- PostgreSQL: the board from its index, a database that restarts or hangs ----

class PostgresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pg_ = std::make_unique<deadlanes::testing::ThrowawayPostgres>();
        if (!pg_->ok()) GTEST_SKIP() << "no PostgreSQL for this test: " << pg_->why();
    }
    void TearDown() override {
        // Wakes the processes again if a test ended while they were stopped, since a stopped
        // process does not react to an ordinary request to shut down. For running processes
        // SIGCONT changes nothing.
        if (pg_ && pg_->ok()) Signal(SIGCONT);
    }
    // Every process of the database server (the postmaster and its children).
    void Signal(int sig) {
        pid_t main = pg_->pid();
        // kill takes zero and negative numbers as process groups, so without a real pid nothing
        // may be sent.
        if (main <= 0) return;
        ::kill(main, sig);
        // Looks for the children by their parent's pid in /proc, so this works on Linux only. The
        // postmaster has been signalled before the scan, so once stopped it starts no further
        // children.
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(e.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            // The process name stands in parentheses and may itself contain spaces or a closing
            // one, so the last is searched for. From "123 (postgres) S 120 ..." the text after it
            // is "S 120 ...", which gives the state S and the parent 120.
            size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            long ppid = 0;
            rest >> state >> ppid;
            if (ppid == main) ::kill(static_cast<pid_t>(std::stol(e.path().filename())), sig);
        }
    }
    // A plain libpq connection of the test's own.
    pg_conn* Direct() {
        pg_conn* c = PQconnectdb(pg_->conninfo().c_str());
        EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        return c;
    }
    // Runs one statement and returns the first column of all rows, each followed by a newline, so
    // a plan of several lines arrives as one text. A failed statement is recorded as a test
    // failure and the test goes on.
    std::string One(pg_conn* c, const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        std::string out;
        for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
        PQclear(r);
        return out;
    }
    std::unique_ptr<deadlanes::testing::ThrowawayPostgres> pg_;
};

TEST_F(PostgresTest, ABoardWithATieAtTheTopIsReadFromTheIndexWithoutSorting) {
    PostgresStore store(pg_->conninfo(), 2);
    pg_conn* c = Direct();
    // 20,000 players tied on income and day, on both boards.
    One(c,
        "INSERT INTO ranking (player_guid, gold, campaign_guid, player_name, country, day, "
        "total_income) SELECT md5(i::text), i % 2, md5(i::text), 'P', 'US', 5, 1000 "
        "FROM generate_series(1, 20000) AS i");
    // Gives the planner statistics on the new rows, so that its choice rests on the real ties and
    // not on default estimates.
    One(c, "ANALYZE ranking");
    std::string sql = PostgresStore::kBoardQuery;
    // A plain EXPLAIN has no values for placeholders, so board 0 and limit 100 are written into
    // the text. Both placeholders are two characters long, which is the length passed to replace.
    for (auto [from, to] : {std::pair{"$1", "0"}, std::pair{"$2", "100"}})
        sql.replace(sql.find(from), 2, to);
    std::string plan = One(c, "EXPLAIN " + sql);
    EXPECT_NE(plan.find("Index Scan using ranking_board_c"), std::string::npos) << plan;
    // Finds an incremental sort as well, since that step also has "Sort" in its name.
    EXPECT_EQ(plan.find("Sort"), std::string::npos) << plan;
    PQfinish(c);
    // And the order is the guid's bytes within the tie, as on SQLite.
    auto rows = store.Ranking(false, 100);
    ASSERT_EQ(rows.size(), 100u);
    // Strictly ascending, which also rules out a player appearing twice. std::string compares by
    // bytes, independent of any locale.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].playerGuid, rows[i].playerGuid);
}

// In the first case the idle test has no waiting time. In the second it would start only after ten
// minutes, so the request itself meets the dropped connection.
TEST_F(PostgresTest, ARestartOfTheDatabaseFailsNoRequest) {
    struct Case {
        const char* what;
        int testIdleAfterMs;
    } cases[] = {
        {"an idle connection is tested before use", 0},
        {"a dropped connection is replaced and the request made again", 600000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PostgresStore::Options o;
        o.connections = 3;
        o.testIdleAfterMs = k.testIdleAfterMs;
        PostgresStore store(pg_->conninfo(), o);
        // Both cases use the same database. The tag keeps their campaigns apart, c20 and c2600000,
        // or the second case would get Duplicate where it expects Added.
        std::string tag = std::to_string(k.testIdleAfterMs);
        store.AddLog(Log("a" + tag, "c1" + tag, 1, 100));
        ASSERT_TRUE(pg_->Restart());
        EXPECT_NO_THROW(store.Ranking(false, 10));
        EXPECT_EQ(store.AddLog(Log("b" + tag, "c2" + tag, 1, 200)), Store::AddResult::Added);
        // At least two, because the second case also counts the logs of the first.
        EXPECT_GE(store.LogCount(), 2);
    }
}

TEST_F(PostgresTest, AHungDatabaseFailsRequestsInTimeAndTheStoreRecoversAfter) {
    PostgresStore::Options o;
    o.connections = 2;
    o.statementTimeoutMs = 500;
    o.connectTimeoutSeconds = 2;
    // Far longer than the test lasts, so the requests go out on connections that seem healthy and
    // run into the hang themselves.
    o.testIdleAfterMs = 600000;
    PostgresStore store(pg_->conninfo(), o);
    store.AddLog(Log("a", "c1", 1, 100));
    // Stopped processes keep their sockets open and just do not answer, so no error arrives and
    // only the store's own time limits can end a request.
    Signal(SIGSTOP);
    auto start = std::chrono::steady_clock::now();
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    // Six requests for two connections, half of them reads and half uploads: those that find no
    // free connection must fail in time too.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            try {
                if (t % 2)
                    store.Ranking(false, 10);
                else
                    store.AddLog(Log("h" + std::to_string(t), "hc" + std::to_string(t), 1, 5));
            } catch (const StoreFailure&) {
                ++failed;
            }
        });
    for (auto& th : threads) th.join();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(failed, 6);
    // The statement's time, then a new connection's time-out at most.
    EXPECT_LT(took, 8.0) << "requests waited on a hung database";
    Signal(SIGCONT);
    EXPECT_EQ(store.AddLog(Log("b", "c2", 1, 200)), Store::AddResult::Added);
    // Only a and b. The uploads of h0, h2 and h4 were answered with a failure and must not turn up
    // once the database runs again.
    EXPECT_EQ(store.Ranking(false, 10).size(), 2u);
}

// Uploads that arrive together share commits, yet each gets its own answer: a day sent twice
// counts once, and one the database refuses (text that is not UTF-8) fails alone.
TEST_F(PostgresTest, UploadsThatShareACommitAreEachAnsweredForThemselves) {
    PostgresStore store(pg_->conninfo(), 1);
    // Sends each log from its own thread and returns the answers in the order of the logs. Each
    // thread writes only its own element of a vector that is already sized, so no lock is needed,
    // and the joins come before the answers are read.
    auto together = [&](const std::vector<CampaignLog>& logs) {
        std::vector<std::string> answers(logs.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < logs.size(); ++i)
            threads.emplace_back([&, i] {
                try {
                    answers[i] = store.AddLog(logs[i]) == Store::AddResult::Added ? "added" : "dup";
                } catch (const StoreFailure&) {
                    answers[i] = "failed";
                }
            });
        for (auto& t : threads) t.join();
        return answers;
    };
    std::vector<CampaignLog> good;
    // Six players with four campaigns each. All 24 campaigns differ, so each upload must be
    // answered with "added".
    for (int i = 0; i < 24; ++i)
        good.push_back(Log("p" + std::to_string(i % 6), "c" + std::to_string(i), 1, 100 + i));
    for (const std::string& a : together(good)) EXPECT_EQ(a, "added");
    pg_conn* c = Direct();
    // xmin is the id of the transaction that inserted a row, so the distinct values count the
    // commits behind the 24 logs. One commit each would give 24; fewer than 12 means more than two
    // uploads to a commit on average.
    EXPECT_LT(std::stoi(One(c, "SELECT COUNT(DISTINCT xmin::text) FROM logs")), 12)
        << "the uploads did not share commits";
    std::vector<CampaignLog> mixed;
    for (int i = 0; i < 8; ++i)
        mixed.push_back(Log("q" + std::to_string(i), "d" + std::to_string(i), 1, 900 + i));
    mixed.push_back(Log("q0", "d0", 1, 5));  // the same campaign and day again
    CampaignLog bad = Log("q9", "d9", 1, 7);
    // The bytes FF and FE never occur in UTF-8, so PostgreSQL refuses this text.
    bad.record = "{\"day\":1,\"x\":\"\xff\xfe\"}";
    mixed.push_back(bad);
    auto answers = together(mixed);
    // The eight good logs are 0 to 7, the repeated day is 8 and the refused one is 9.
    EXPECT_EQ(answers[9], "failed");
    // Seven from q1 to q7 and one of the two for q0.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), "added"), 8);
    // The threads race, so either of the two q0 uploads may be first. Exactly one of them must be
    // the duplicate.
    EXPECT_TRUE((answers[0] == "dup") != (answers[8] == "dup")) << answers[0] << answers[8];
    // 24 from the first round and 8 from the second.
    EXPECT_EQ(store.LogCount(), 32);
    auto board = store.Ranking(false, 100);
    EXPECT_EQ(board.size(), 14u);  // p0..p5 and q0..q7, not q9
    PQfinish(c);
}

TEST_F(PostgresTest, ThePoolHasAsManyConnectionsAsItsSettingWhateverTheThreads) {
    PostgresStore::Options o;
    o.connections = 3;
    PostgresStore store(pg_->conninfo(), o);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 24; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) try {
                    std::string n = std::to_string(t * 10 + i);
                    store.AddLog(Log("p" + n, "c" + n, 1, t * 10 + i));
                } catch (const StoreFailure&) {
                    ++failures;
                }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(store.LogCount(), 240);
    pg_conn* c = Direct();
    // The store's connections and this one.
    EXPECT_LE(std::stoi(One(c,
                            "SELECT count(*) FROM pg_stat_activity WHERE backend_type = "
                            "'client backend'")),
              4);
    PQfinish(c);
}

TEST_F(PostgresTest, TheBoardInMemoryShowsEveryUploadWithinItsTimeAndIsReadByOneRequest) {
    PostgresStore::Options o;
    o.boardCacheMs = 300;
    // Two stores on one database, each keeping a board of its own, as two server processes would.
    PostgresStore store(pg_->conninfo(), o), otherServer(pg_->conninfo(), o);
    store.AddLog(Log("a", "c1", 1, 100));
    // An upload alone puts no board in memory. Null tells the caller to read with Ranking, and
    // that read is what fills it.
    EXPECT_EQ(store.CachedRanking(false, 10), nullptr) << "kept before it was ever read";
    EXPECT_EQ(Players(store.Ranking(false, 10)), (std::vector<std::string>{"a:100"}));
    auto kept = store.CachedRanking(false, 10);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Players(*kept), (std::vector<std::string>{"a:100"}));
    // Uploads here and through another server: the kept board until its time is up.
    otherServer.AddLog(Log("b", "c2", 1, 200));
    store.AddLog(Log("c", "c3", 1, 300));
    // Neither upload shows yet, not even the one made through this store: here the kept board is
    // replaced by time and not by writes.
    EXPECT_EQ(store.CachedRanking(false, 10), kept);
    // Longer than the 300 milliseconds for which a board is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Then one request reads it again while the others still have the kept one.
    EXPECT_EQ(store.CachedRanking(false, 10), nullptr);
    // The call before this one got null and with it the task of reading again. This one gets the
    // old board, so an expired board does not send all requests to the database together.
    EXPECT_EQ(store.CachedRanking(false, 10), kept);
    // This read takes on that task and puts the new board in memory for the calls below.
    EXPECT_EQ(Players(store.Ranking(false, 10)),
              (std::vector<std::string>{"c:300", "b:200", "a:100"}));
    ASSERT_NE(store.CachedRanking(false, 10), nullptr);
    EXPECT_EQ(Players(*store.CachedRanking(false, 10)), Players(store.Ranking(false, 10)));
}

TEST(PostgresConnect, ADatabaseThatNeverAnswersTimesOut) {
    // A port that takes connections into its backlog and never speaks.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one, and getsockname reads it back for the
    // connection string.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The system completes connections to a listening socket without any accept. The client
    // therefore connects and then waits for a reply that does not come.
    ASSERT_EQ(::listen(fd, 16), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    PostgresStore::Options o;
    o.connectTimeoutSeconds = 2;
    auto start = std::chrono::steady_clock::now();
    // The constructor connects, so the time-out surfaces there and not at the first request.
    EXPECT_THROW(
        PostgresStore(
            "host=127.0.0.1 port=" + std::to_string(ntohs(a.sin_port)) + " dbname=x user=x", o),
        StoreFailure);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(took, 6.0);
    ::close(fd);
}

// Names come to the board the same from either store, whatever bytes a log carried.
TEST(StoresAgree, HostileNamesShowTheSameOnSqliteAndOnPostgres) {
    deadlanes::testing::ThrowawayPostgres pg;
    if (!pg.ok()) GTEST_SKIP() << "no PostgreSQL for this test: " << pg.why();
    std::string dir = (std::filesystem::temp_directory_path() / "deadlanes-agree-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // The doubled backslashes leave JSON escapes in the text, so the control characters come into
    // being only when the server parses the upload.
    const std::vector<std::string> names = {std::string("Nul\\u0000led"),
                                            "\\u001b[2J\\u001b[31mred",
                                            "two\\nlines",
                                            "\\u202eevil",
                                            "<b>bold</b>",
                                            "Zo\\u00eb"};
    std::vector<std::string> boards;
    {
        SqliteStore sqlite(dir + "/server.db");
        PostgresStore postgres(pg.conninfo(), 2);
        // The same uploads go through a whole GameServer on each store, so the comparison covers
        // the path from the form to the ranking's reply.
        for (Store* store : std::initializer_list<Store*>{&sqlite, &postgres}) {
            GameServer server(ServerConfig{}, *store);
            for (size_t i = 0; i < names.size(); ++i) {
                // The JSON is put together by hand because a serializer would escape the
                // backslashes again, and the names would arrive as harmless text.
                std::string json = R"({"playerGuid":"p)" + std::to_string(i) +
                                   R"(","campaignGuid":"c)" + std::to_string(i) +
                                   R"(","playerName":")" + names[i] +
                                   R"(","day":1,"totalIncome":)" + std::to_string(100 + i) + "}";
                // The encrypted text is escaped for the form, so that characters with a meaning in
                // form data survive the decoding.
                std::string form = "data=" +
                                   engine::UrlEscape(deadlanes::AES256().Encrypt(
                                       json, deadlanes::Config::kDefaultEncryptionKey)) +
                                   "&credential=";
                Reply r = server.AddLog(form, "application/x-www-form-urlencoded");
                ASSERT_EQ(r.status, 200) << r.body;
            }
            boards.push_back(server.GetRanking("").body);
        }
    }
    std::filesystem::remove_all(dir);
    // Compares the complete replies, so order and all other fields must agree as well as the
    // names.
    EXPECT_EQ(boards[0], boards[1]);
    auto rows = nlohmann::json::parse(boards[0])["data"];
    std::set<std::string> shown;
    for (auto& r : rows) shown.insert(r["playerName"].get<std::string>());
    // The NUL, the escape character and the direction override are gone, the line break has become
    // a space, the tags are kept as they were, and the escaped letter arrives as two UTF-8 bytes.
    EXPECT_EQ(shown, (std::set<std::string>{"Nulled", "[2J[31mred", "two lines", "evil",
                                            "<b>bold</b>", "Zo\xC3\xAB"}));
}

namespace {

// What the upload checks ask of a store, and an operator's hiding of a player, the same on both.
TEST(StoresAgree, LastDaysCredentialsPlainLogsAndHiddenPlayers) {
    deadlanes::testing::ThrowawayPostgres pg;
    std::string dir = (std::filesystem::temp_directory_path() / "deadlanes-hide-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::vector<std::unique_ptr<Store>> stores;
    stores.push_back(std::make_unique<SqliteStore>(dir + "/server.db"));
    // Without PostgreSQL the test is not skipped: the SQLite store still runs through all the
    // checks.
    if (pg.ok()) stores.push_back(std::make_unique<PostgresStore>(pg.conninfo(), 2));
    for (auto& store : stores) {
        SCOPED_TRACE(store->Describe());
        auto log = [](const std::string& player, const std::string& campaign, int day,
                      long long income) {
            CampaignLog l;
            l.playerGuid = player;
            l.campaignGuid = campaign;
            l.playerName = "N " + player;
            l.country = "US";
            l.day = day;
            l.totalIncome = income;
            l.record = "{}";
            return l;
        };
        // Reads the board again at each call and returns its guids in order, so it always shows
        // the state after the latest change.
        auto names = [&] {
            std::vector<std::string> out;
            for (const RankingRow& r : store->Ranking(false, 10)) out.push_back(r.playerGuid);
            return out;
        };
        // Day 0 is the answer for a campaign with no logs.
        EXPECT_EQ(store->LastDayOf("c1").day, 0);
        store->AddLog(log("a", "c1", 1, 100));
        store->AddLog(log("a", "c1", 2, 900));
        store->AddLog(log("b", "c2", 1, 500));
        // A plain log is checked for duplicates, counted and seen by LastDayOf like any other, but
        // it does not reach the ranking.
        EXPECT_EQ(store->AddPlainLog(log("b", "c3", 4, 700)), Store::AddResult::Added);
        EXPECT_EQ(store->AddPlainLog(log("b", "c3", 4, 700)), Store::AddResult::Duplicate);
        Store::LastDay last = store->LastDayOf("c1");
        EXPECT_EQ(last.day, 2);
        EXPECT_EQ(last.totalIncome, 900);
        EXPECT_EQ(last.playerGuid, "a");
        EXPECT_EQ(store->LastDayOf("c3").day, 4);  // a plain day counts for the chain too
        EXPECT_EQ(store->LogCount(), 4);
        EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));  // the plain day is not ranked

        EXPECT_EQ(store->CredentialOf("a"), "");
        EXPECT_TRUE(store->SetCredential("a", "digest-1"));
        EXPECT_FALSE(store->SetCredential("a", "digest-2"));  // the first one stays
        EXPECT_EQ(store->CredentialOf("a"), "digest-1");

        EXPECT_TRUE(store->Hide("a", true, "cheating"));
        EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
        store->AddLog(log("a", "c1", 3, 2000));  // a hidden player's new day stays hidden
        EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
        EXPECT_FALSE(store->Hide("nobody", true, ""));
        EXPECT_FALSE(store->PlayerDays("a", 10).found);  // a hidden player has no page
        // Both names, "N a" and "N b", contain the letter, so a single hit shows that search
        // leaves out the hidden player.
        EXPECT_TRUE(store->Search(false, "n", 10).size() == 1);
        // Lifting the hiding also brings in day 3, which was stored while a was hidden; the check
        // for 2000 at the end relies on it.
        EXPECT_TRUE(store->Hide("a", false, ""));
        // A player's page: the days of the campaign uploaded to last, oldest first.
        Store::PlayerPage page = store->PlayerDays("a", 2);
        ASSERT_TRUE(page.found);
        EXPECT_EQ(page.campaignGuid, "c1");
        ASSERT_EQ(page.days.size(), 2u);
        EXPECT_EQ(page.days[0].day, 2);
        EXPECT_EQ(page.days[1].day, 3);
        // A search by name in either case, with the rank on the whole board; a pattern's own
        // characters are only letters of the name.
        auto found = store->Search(false, "n B", 10);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].row.playerGuid, "b");
        // The rank counts the whole board and not the hits: a with 2000 stands before b with 500,
        // so the only hit has rank 2.
        EXPECT_EQ(found[0].rank, 2);
        EXPECT_TRUE(store->Search(false, "%", 10).empty());
        EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(store->Ranking(false, 10)[0].totalIncome, 2000);
    }
    // Closes the SQLite file before its directory is removed.
    stores.clear();
    std::filesystem::remove_all(dir);
}

}  // namespace
