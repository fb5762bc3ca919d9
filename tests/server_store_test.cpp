// The game server's store, the same cases on SQLite and on a real throw-away PostgreSQL server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/postgres_store.h"
#include "server/sqlite_store.h"
#include "support/throwaway_postgres.h"

namespace {

using namespace deadlanes::server;

// Runs the same cases on SQLite and on PostgreSQL, so that both stores keep the same rules. Each
// case writes campaign days through AddLog and reads them back through Ranking and LogCount. The
// fixture prepares an empty database and connects one store to it; a further Open gives a second
// store on the same data. Log fills in one upload, and Players shortens a board to texts such as
// "a:300".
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

// The board's order is kept, so comparing the result checks the ranking as well as the incomes.
std::vector<std::string> Players(const std::vector<RankingRow>& rows) {
    std::vector<std::string> out;
    for (auto& r : rows) out.push_back(r.playerGuid + ":" + std::to_string(r.totalIncome));
    return out;
}

class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        if (GetParam() == "PostgreSQL") {
            pg_ = std::make_unique<deadlanes::testing::ThrowawayPostgres>();
            // Skipping leaves SetUp at once and the test body does not run, but TearDown does,
            // with no store and no folder.
            if (!pg_->ok()) GTEST_SKIP() << "no PostgreSQL for this test: " << pg_->why();
        } else {
            std::string tmpl =
                (std::filesystem::temp_directory_path() / "deadlanes-store-XXXXXX").string();
            // mkdtemp writes the final name over the X characters, so it needs a string it may
            // change.
            ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
            dir_ = tmpl;
        }
        store_ = Open();
    }
    void TearDown() override {
        // The store must close its connections before the server stops or the folder is deleted.
        store_.reset();
        pg_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Another server process on the same database.
    std::unique_ptr<Store> Open() {
        if (pg_) return std::make_unique<PostgresStore>(pg_->conninfo(), 2);
        return std::make_unique<SqliteStore>(dir_ + "/server.db");
    }
    std::unique_ptr<deadlanes::testing::ThrowawayPostgres> pg_;
    std::string dir_;
    std::unique_ptr<Store> store_;
};

TEST_P(StoreTest, SameCampaignAndDayCountOnceAndAnOlderDayNeverRollsBack) {
    Store& s = *store_;
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 400)), Store::AddResult::Added);
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 400)), Store::AddResult::Duplicate);
    EXPECT_EQ(s.AddLog(Log("a", "c1", 3, 999)), Store::AddResult::Duplicate);  // first one stays
    EXPECT_EQ(s.AddLog(Log("a", "c1", 2, 250)), Store::AddResult::Added);      // late arrival
    // The late day 2 counts as a log of its own, but the board stays at day 3 with 400.
    EXPECT_EQ(s.LogCount(), 2);
    auto rows = s.Ranking(false, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].day, 3);
    EXPECT_EQ(rows[0].totalIncome, 400);
    EXPECT_EQ(rows[0].country, "DE");
}

TEST_P(StoreTest, EachPlayerHasTheirBestCampaignOnEachBoard) {
    Store& s = *store_;
    s.AddLog(Log("a", "c1", 1, 100));
    s.AddLog(Log("a", "c1", 2, 250));
    s.AddLog(Log("a", "c2", 1, 300));
    s.AddLog(Log("b", "c3", 5, 1000, true));
    s.AddLog(Log("c", "c4", 1, 200));
    // Player a has 250 from c1 and 300 from c2, and only the better campaign is listed. Player b
    // used gold and appears on the other board alone.
    EXPECT_EQ(Players(s.Ranking(false, 10)), (std::vector<std::string>{"a:300", "c:200"}));
    EXPECT_EQ(Players(s.Ranking(true, 10)), (std::vector<std::string>{"b:1000"}));

    // c1 uses gold on day 3: it moves to the gold board; a keeps c2 on the other one.
    s.AddLog(Log("a", "c1", 3, 500, true));
    EXPECT_EQ(Players(s.Ranking(false, 10)), (std::vector<std::string>{"a:300", "c:200"}));
    EXPECT_EQ(Players(s.Ranking(true, 10)), (std::vector<std::string>{"b:1000", "a:500"}));
    EXPECT_EQ(s.Ranking(true, 10)[1].day, 3);
}

TEST_P(StoreTest, BoardIsBoundedAndTextIsKeptAsSent) {
    Store& s = *store_;
    for (int i = 0; i < 30; ++i)
        s.AddLog(Log("p" + std::to_string(i), "c" + std::to_string(i), 1, 10 * i));
    // The quote would end a text literal if names were pasted into the SQL. The second name adds
    // markup, double quotes, a two-byte UTF-8 letter and a backslash.
    const std::string sql = "Robert'); DROP TABLE logs; --";
    const std::string markup = "<color=red>Zed</color> \"\xC3\xA9\" \\";
    s.AddLog(Log("x", "cx", 2, 5000, false, sql));
    s.AddLog(Log("y", "cy", 2, 4000, false, markup));
    auto rows = s.Ranking(false, 10);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].playerName, sql);
    EXPECT_EQ(rows[1].playerName, markup);
    // The loop's incomes run from 0 to 290, so its best comes third, behind 5000 and 4000.
    EXPECT_EQ(rows[2].totalIncome, 290);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].totalIncome, rows[i].totalIncome);
    EXPECT_EQ(s.LogCount(), 32);
}

TEST_P(StoreTest, TwoServersOnOneDatabaseLoseNoLog) {
    std::unique_ptr<Store> other = Open();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Odd threads use the second store and even ones the first, so each store also serves
            // two threads at a time.
            Store& s = t % 2 ? *other : *store_;
            for (int i = 0; i < 25; ++i) {
                // Thread and step give each n from 0 to 99 once, so no log is a duplicate: 100
                // values with two logs each make 200.
                int n = t * 25 + i;
                s.AddLog(Log("same", "c" + std::to_string(n), 1, n));
                s.AddLog(Log("p" + std::to_string(n), "d" + std::to_string(n), 1, n));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(store_->LogCount(), 200);
    auto rows = other->Ranking(false, 1000);
    EXPECT_EQ(rows.size(), 101u);  // 100 players and "same" once
    EXPECT_EQ(rows[0].totalIncome, 99);
}

// SetUp compares these texts to pick the backend, and they also end the test names, where only
// letters, digits and underscores may stand.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });

}  // namespace
