// The board as a web page, in a real browser: headless chromium loads it from a real server
// with a seeded store and the test reads the page as the browser made it (its DOM after the
// scripts ran). Skipped where chromium is not installed (scripts/setup.sh installs it).
//
// DEADLANES_BOARD_SHOTS=FOLDER keeps the screenshots (phone and desktop width) there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/run_command.h"
#include "support/test_game_server.h"

namespace {

using deadlanes::testing::RunCommand;

const char* const kMarkupName = "<img src=x onerror=alert(1)><b>Bold</b>";

std::string Record(const std::string& player, const std::string& name, const std::string& campaign,
                   int day, long long dayIncome, long long total, long long kills, int gold = 0) {
    nlohmann::json j{{"playerGuid", player}, {"playerName", name},     {"campaignGuid", campaign},
                     {"day", day},           {"dayIncome", dayIncome}, {"totalIncome", total},
                     {"killCount", kills},   {"goldUsed", gold}};
    return j.dump();
}

class BoardPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (RunCommand("command -v chromium >/dev/null 2>&1").code != 0)
            GTEST_SKIP() << "no chromium to load the page in (scripts/setup.sh installs it)";
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-page-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        server_ = std::make_unique<deadlanes::testing::TestGameServer>();
        ASSERT_TRUE(server_->ok()) << server_->error();
        // Ten players on the board, the one with markup for a name second.
        for (int i = 0; i < 10; ++i) {
            std::string name = i == 1 ? kMarkupName : "Player " + std::to_string(i);
            server_->Seed(Record("p" + std::to_string(i), name, "c" + std::to_string(i), 3, 100,
                                 9500 - 700 * i, 30));
        }
        server_->Seed(Record("goldie", "Goldie", "cg", 2, 800, 1500, 12, 5));
        // A player's earlier campaign, then the current one of six days.
        server_->Seed(Record("hero", "Hero", "old", 1, 400, 400, 9));
        long long income[] = {500, 900, 1500, 700, 2100, 2600}, kills[] = {10, 25, 45, 52, 80, 110};
        long long total = 0;
        for (int d = 1; d <= 6; ++d)
            server_->Seed(Record("hero", "Hero", "now", d, income[d - 1], total += income[d - 1],
                                 kills[d - 1]));
    }
    void TearDown() override {
        server_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    // Chromium's flags for one run; a fresh profile each time.
    std::string Chromium(const std::string& extra, const std::string& language = "en-US") {
        static int run = 0;
        return "timeout 60 chromium --headless=new --no-sandbox --disable-gpu "
               "--disable-dev-shm-usage --no-first-run --hide-scrollbars --user-data-dir=" +
               dir_ + "/profile" + std::to_string(run++) + " --accept-lang=" + language +
               " --virtual-time-budget=10000 " + extra;
    }
    // The page's DOM once its scripts have run.
    std::string Load(const std::string& query, const std::string& language = "en-US") {
        return RunCommand(Chromium("--dump-dom '" + server_->base() + "/" + query + "'", language) +
                          " 2>/dev/null")
            .output;
    }
    // The texts of the cells of a class, in the order shown.
    static std::vector<std::string> Cells(const std::string& dom, const std::string& cls) {
        std::vector<std::string> out;
        std::regex cell("<td class=\"" + cls + "\">(?:<a [^>]*>)?([^<]*)");
        for (auto it = std::sregex_iterator(dom.begin(), dom.end(), cell);
             it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string dir_;
    std::unique_ptr<deadlanes::testing::TestGameServer> server_;
};

TEST_F(BoardPageTest, TheBoardShowsRanksInOrderAndEveryNameAsText) {
    std::string dom = Load("");
    ASSERT_NE(dom.find("data-state=\"board\""), std::string::npos) << dom;
    std::vector<std::string> ranks = Cells(dom, "num rank"), names = Cells(dom, "name");
    ASSERT_EQ(ranks.size(), 11u) << dom;
    for (size_t i = 0; i < ranks.size(); ++i) EXPECT_EQ(ranks[i], std::to_string(i + 1));
    // By income: $9,500, $8,800 (the markup), Hero's $8,300, then $8,100 down to $3,200.
    std::vector<std::string> order = {
        "Player 0", "&lt;img src=x onerror=alert(1)&gt;&lt;b&gt;Bold&lt;/b&gt;", "Hero"};
    for (int i = 2; i < 10; ++i) order.push_back("Player " + std::to_string(i));
    EXPECT_EQ(names, order);
    // The markup is text: no element of it was made, no script of it ran.
    EXPECT_EQ(dom.find("<b>Bold"), std::string::npos);
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
    std::vector<std::string> incomes = Cells(dom, "num income");
    EXPECT_EQ(incomes[0], "$9,500");
    EXPECT_EQ(incomes[2], "$8,300");
    EXPECT_EQ(Count(dom, "class=\"flag\""), 11);
    EXPECT_EQ(Count(dom, "<span class=\"code\">US</span>"), 11);

    // The gold board, and a search by name that finds the second row.
    std::string gold = Load("?type=gold");
    EXPECT_EQ(Cells(gold, "name"), (std::vector<std::string>{"Goldie"})) << gold;
    std::string found = Load("?q=bold");
    EXPECT_NE(found.find("data-state=\"search\""), std::string::npos) << found;
    EXPECT_EQ(Cells(found, "num rank"), (std::vector<std::string>{"2"})) << found;
}

TEST_F(BoardPageTest, APlayersPageChartsTheDaysOfTheirCurrentCampaign) {
    std::string dom = Load("?player=hero");
    ASSERT_NE(dom.find("data-state=\"player\""), std::string::npos) << dom;
    // Six days: a bar of income and a point of kills each, the kills a line.
    EXPECT_EQ(Count(dom, "<rect class=\"bar\""), 6) << dom;
    EXPECT_EQ(Count(dom, "<circle class=\"killsDot\""), 6);
    EXPECT_EQ(Count(dom, "<polyline class=\"killsLine\""), 1);
    EXPECT_NE(dom.find("<title>Day 5: $2,100, Kills 28</title>"), std::string::npos) << dom;
    // The days, latest first: each day's kills from the campaign's running count.
    std::vector<std::string> cells = Cells(dom, "num");
    std::vector<std::string> expected = {"6", "$2,600", "30", "5", "$2,100", "28",
                                         "4", "$700",   "7",  "3", "$1,500", "20",
                                         "2", "$900",   "15", "1", "$500",   "10"};
    EXPECT_EQ(cells, expected) << dom;
    EXPECT_NE(dom.find("Total income <b>$8,300</b>"), std::string::npos) << dom;
    std::string unknown = Load("?player=nobody");
    EXPECT_NE(unknown.find("This player is not on the board."), std::string::npos) << unknown;
}

TEST_F(BoardPageTest, TheGermanPageForABrowserThatAsksForGerman) {
    std::string dom = Load("", "de-DE,de");
    ASSERT_NE(dom.find("<html lang=\"de\">"), std::string::npos) << dom.substr(0, 300);
    EXPECT_NE(dom.find("<h1 id=\"title\">Deadlanes-Bestenliste</h1>"), std::string::npos) << dom;
    EXPECT_NE(dom.find(">Gold-Bestenliste</a>"), std::string::npos);
    EXPECT_NE(dom.find("placeholder=\"Nach Namen suchen\""), std::string::npos);
    EXPECT_EQ(Cells(dom, "num income")[0], "$9.500");  // German thousands
    std::string player = Load("?player=hero", "de-DE,de");
    EXPECT_NE(player.find("Einnahmen und erledigte Zombies pro Tag"), std::string::npos) << player;
    // An English browser that also reads German gets the language it puts first.
    EXPECT_NE(Load("", "en-GB,de").find("<html lang=\"en\">"), std::string::npos);
}

// The page takes no outside resource and allows no inline script: its policy says so, and the
// page holds none.
TEST_F(BoardPageTest, ThePageForbidsInlineScriptAndLoadsNothingFromOutside) {
    httplib::Client client("127.0.0.1", server_->port());
    for (const char* path : {"/", "/board.js", "/board.css"}) {
        SCOPED_TRACE(path);
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        std::string policy = res->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
        // No address of another place (the SVG namespace is a name, not a load).
        std::string body =
            std::regex_replace(res->body, std::regex("http://www\\.w3\\.org/2000/svg"), "");
        EXPECT_EQ(body.find("http://"), std::string::npos);
        EXPECT_EQ(body.find("https://"), std::string::npos);
        EXPECT_EQ(body.find("url("), std::string::npos);
        EXPECT_EQ(body.find("@import"), std::string::npos);
    }
    auto page = client.Get("/");
    EXPECT_TRUE(
        std::regex_search(page->body, std::regex("<script src=\"/board.js\"[^>]*></script>")));
    EXPECT_EQ(Count(page->body, "<script"), 1);
    EXPECT_EQ(page->body.find(" style="), std::string::npos);
    EXPECT_EQ(page->body.find(" on"), std::string::npos);  // no onload= and the like
}

// Screenshots at a phone's and a desktop's width, kept when DEADLANES_BOARD_SHOTS names a folder.
TEST_F(BoardPageTest, ScreenshotsAtPhoneAndDesktopWidth) {
    const char* keep = std::getenv("DEADLANES_BOARD_SHOTS");
    std::string folder = keep && *keep ? keep : dir_;
    std::filesystem::create_directories(folder);
    struct Shot {
        const char* file;
        const char* query;
        const char* size;
        const char* language;
    } shots[] = {
        {"board-phone.png", "", "390,844", "en-US"},
        {"board-desktop.png", "", "1280,900", "en-US"},
        {"player-phone.png", "?player=hero", "390,844", "de-DE"},
        {"player-desktop.png", "?player=hero", "1280,900", "en-US"},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        std::string file = folder + "/" + s.file;
        std::filesystem::remove(file);
        RunCommand(Chromium("--window-size=" + std::string(s.size) + " --screenshot=" + file +
                                " '" + server_->base() + "/" + s.query + "'",
                            s.language) +
                   " >/dev/null 2>&1");
        ASSERT_TRUE(std::filesystem::exists(file));
        // A PNG, and far more than a blank page.
        std::ifstream in(file, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        EXPECT_EQ(head.substr(1, 3), "PNG");
        EXPECT_GT(std::filesystem::file_size(file), 8000u);
    }
}

}  // namespace
