// The leaderboard: rows drawn from a board reply, their colours and texts, the flags, and a board
// loaded from a real server.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/test_game_server.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "engine/platform/app_services.h"
#include "engine/render/sprite.h"
#include "engine/text/localization.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/api.h"
#include "online/country_flags.h"
#include "online/ranking.h"
#include "support/game_content.h"

namespace {

using namespace deadlanes;
using engine::Color;
using engine::GameObject;

// Three clearly different colours, so comparing a row's colour tells which rule picked it: odd
// rank, even rank or the player's own row.
const Color kOdd{0.1f, 0.1f, 0.1f, 1}, kEven{0.2f, 0.2f, 0.2f, 1}, kMine{0.9f, 0.7f, 0.1f, 1};

// Builds by hand the object tree a Ranking component works on: a list, a loading view and a row
// template with its texts and flag. Tests feed it a reply through DrawListView, or call Load, then
// read the rows that appear under list_.
class RankingTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        // Api keeps static state such as the endpoint, so it is reset before each test and again
        // in TearDown; otherwise one test's server address would reach the next.
        Api::Reset();
        world_ = std::make_unique<engine::World>();
        world_->AddSystem<engine::net::NetSystem>();
        us_ = std::make_unique<engine::Sprite>("us", engine::SpriteRecipe{});
        de_ = std::make_unique<engine::Sprite>("de", engine::SpriteRecipe{});
        unknown_ = std::make_unique<engine::Sprite>("unknown", engine::SpriteRecipe{});

        GameObject* flagsObject = world_->CreateObject("CountryFlags");
        flags_ = flagsObject->AddComponent<CountryFlags>();
        // CountryFlags gets plain pointers; the fixture keeps ownership of the sprites, which must
        // outlive their use by the world.
        flags_->defaultSprite = unknown_.get();
        flags_->spriteList = {us_.get(), de_.get()};

        GameObject* board = world_->CreateObject("Board");
        list_ = world_->CreateObject("List", board);
        loading_ = world_->CreateObject("Loading", board);
        row_ = world_->CreateObject("Row", board);
        row_->AddComponent<engine::ui::Image>();
        // These names, with "Flag/Image" and "Flag/Code" below, are the paths the tests read back
        // from the drawn rows, so renaming one here means changing the lookups too.
        for (const char* name : {"Ranking", "Name", "Day", "Income"})
            world_->CreateObject(name, row_)->AddComponent<engine::ui::Text>();
        GameObject* flag = world_->CreateObject("Flag", row_);
        world_->CreateObject("Image", flag)->AddComponent<engine::ui::Image>();
        world_->CreateObject("Code", flag)->AddComponent<engine::ui::Text>();
        // The template stays hidden. Drawn rows are expected to be active, so drawing has to
        // switch each one on.
        row_->SetActive(false);

        ranking_ = board->AddComponent<Ranking>();
        // The views and colours are set before the first frame below, so the component already has
        // them when the world first runs it.
        ranking_->listView = list_;
        ranking_->rowView = row_;
        ranking_->loadingView = loading_;
        ranking_->countryFlags = flags_;
        ranking_->oddRowColor = kOdd;
        ranking_->evenRowColor = kEven;
        ranking_->playerRowColor = kMine;
        world_->Frame(1.0f / 60);
    }
    void TearDown() override {
        // The world goes before the sprites its images point to. Left to the member destructors,
        // the sprites would go first, as they are declared after world_. The plain object pointers
        // dangle from here on.
        world_.reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // The drawn rows after the frame's removals.
    std::vector<GameObject*> Rows() {
        // Replaced rows leave the list only when a frame runs. Without it, four rows drawn after
        // three could be counted together with the old ones.
        world_->Frame(1.0f / 60);
        return list_->children();
    }
    static std::string TextAt(GameObject* row, const char* path) {
        return row->Find(path)->GetComponent<engine::ui::Text>()->GetText();
    }
    static Color ColorOf(GameObject* row) { return row->GetComponent<engine::ui::Image>()->color; }
    // Values are pasted in without JSON escaping, so a quote or backslash in an argument would
    // break the reply.
    std::string Entry(const std::string& guid, const std::string& name, const std::string& flag,
                      long long income) {
        return R"({"playerGuid":")" + guid + R"(","playerName":")" + name + R"(","day":"7",)" +
               R"("flag":")" + flag + R"(","totalIncome":)" + std::to_string(income) + "}";
    }

    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::Sprite> us_, de_, unknown_;
    CountryFlags* flags_ = nullptr;
    GameObject *list_ = nullptr, *loading_ = nullptr, *row_ = nullptr;
    Ranking* ranking_ = nullptr;
};

TEST_F(RankingTest, RowsGetRankTextsAndAlternatingColoursWithThePlayersOwnHighlighted) {
    std::string me = DO::Player().playerGuid;
    ranking_->DrawListView(R"({"data":[)" + Entry("a", "Ann", "US", 1234567) + "," +
                           Entry(me, "Me", "de", 900) + "," + Entry("c", "Cy", "", 0) +
                           R"(],"extra":1})");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const char* ranks[] = {"1", "2", "3"};
    // The player's row has rank 2 and would be even; its own colour wins over the alternation.
    Color colours[] = {kOdd, kMine, kOdd};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TextAt(rows[i], "Ranking"), ranks[i]);
        EXPECT_EQ(ColorOf(rows[i]), colours[i]) << i;
        EXPECT_TRUE(rows[i]->activeSelf());
    }
    EXPECT_EQ(TextAt(rows[0], "Income"), "$1,234,567");
    EXPECT_EQ(TextAt(rows[2], "Income"), "$0");
    EXPECT_EQ(TextAt(rows[0], "Name"), "Ann");
    EXPECT_EQ(TextAt(rows[0], "Day"), "7");
    EXPECT_EQ(TextAt(rows[0], "Flag/Code"), "US");
    EXPECT_EQ(TextAt(rows[1], "Flag/Code"), "de");
    auto flagOf = [](GameObject* row) {
        return row->Find("Flag/Image")->GetComponent<engine::ui::Image>()->sprite;
    };
    // The codes "US" and "de" both find their lower-case sprites, while the code text keeps the
    // case it was sent in. The third entry's empty code gets the default sprite.
    EXPECT_EQ(flagOf(rows[0]), us_.get());
    EXPECT_EQ(flagOf(rows[1]), de_.get());
    EXPECT_EQ(flagOf(rows[2]), unknown_.get());
    EXPECT_FALSE(loading_->activeSelf());

    // Four rows after three: even ranks get the even colour.
    ranking_->DrawListView(R"({"data":[{},{},{},{}]})");
    // Fetched afresh, because the pointers from the first drawing belong to rows that have been
    // replaced.
    rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(ColorOf(rows[1]), kEven);
    EXPECT_EQ(ColorOf(rows[3]), kEven);
    EXPECT_EQ(TextAt(rows[3], "Name"), "");  // missing fields stay empty
}

// The rank column's header names the column in the player's language, and the gold board says
// so once, also when the game-over screen marked the header before the board started.
TEST_F(RankingTest, TheRankHeaderIsLocalizedAndMarksTheGoldBoardOnce) {
    std::vector<std::string> errors;
    engine::Localization::Clear();
    ASSERT_GT(engine::Localization::LoadFolder(deadlanes::testing::kContentFolder, errors), 0);
    struct Case {
        const char* language;
        const char* type;
        bool markedBefore;  // " (Gold)" already appended by the game-over screen
        const char* header;
    } cases[] = {
        {"en", "normal", false, "Rank"},     {"en", "gold", false, "Rank (Gold)"},
        {"en", "gold", true, "Rank (Gold)"}, {"de", "gold", true, "Rang (Gold)"},
        {"de", "normal", false, "Rang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.type);
        engine::Localization::SetLanguage(c.language);
        // Each case gets a board of its own with nothing but the header. No frame runs between
        // adding the component and Load, so Load has to cope with a board that has not started.
        GameObject* board = world_->CreateObject("GoldBoard");
        GameObject* head = world_->CreateObject("RowHead", board);
        auto* text = world_->CreateObject("Ranking", head)->AddComponent<engine::ui::Text>();
        // The header starts in English even for the German cases: "Rank (Gold)" must become "Rang
        // (Gold)", so the word is translated and the mark is neither lost nor doubled.
        text->SetText(c.markedBefore ? "Rank (Gold)" : "Rank");
        auto* ranking = board->AddComponent<Ranking>();
        ranking->Load(c.type);
        EXPECT_EQ(text->GetText(), c.header);
        ranking->Load(c.type);
        EXPECT_EQ(text->GetText(), c.header) << "loading again marks nothing twice";
        engine::Destroy(board);
        world_->Frame(1.0f / 60);
    }
    // The language and the loaded texts are shared by the whole process, so they are put back for
    // the tests that follow.
    engine::Localization::SetLanguage("en");
    engine::Localization::Clear();
}

TEST_F(RankingTest, FlagsIgnoreTheCaseOfTheCodeAndFallBackToTheDefault) {
    EXPECT_EQ(flags_->GetSprite("US"), us_.get());
    EXPECT_EQ(flags_->GetSprite("us"), us_.get());
    EXPECT_EQ(flags_->GetSprite("Us"), us_.get());
    EXPECT_EQ(flags_->GetSprite("xx"), unknown_.get());
    EXPECT_EQ(flags_->GetSprite(""), unknown_.get());
}

TEST_F(RankingTest, EmptyBoardClearsTheListAndAnUnreadableOneKeepsTheLoadingView) {
    ranking_->DrawListView(R"({"data":[{},{}]})");
    ASSERT_EQ(Rows().size(), 2u);
    // An empty array is a valid answer: the list is cleared and the loading view hidden, unlike
    // the unreadable replies below.
    ranking_->DrawListView(R"({"data":[]})");
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(loading_->activeSelf());

    for (const char* bad : {"", "<html>502</html>", "{\"data\": 3}", "{\"rows\": []}", "[]"}) {
        SCOPED_TRACE(bad);
        // A good reply first puts one row in the list, so an empty list afterwards proves the bad
        // reply cleared it. Drawing also hides the loading view, hence it is switched on again
        // before the bad reply.
        ranking_->DrawListView(R"({"data":[{}]})");
        ASSERT_EQ(Rows().size(), 1u);
        loading_->SetActive(true);
        ranking_->DrawListView(bad);
        EXPECT_TRUE(Rows().empty());  // the old rows are gone, nothing new drawn
        EXPECT_TRUE(loading_->activeSelf());
    }
}

TEST_F(RankingTest, NamesAndCodesAreShownAsTextNotMarkup) {
    ranking_->DrawListView(R"({"data":[)" + Entry("a", "<color=red>Evil</color>", "<b>", 1) + "]}");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    auto* name = rows[0]->Find("Name")->GetComponent<engine::ui::Text>();
    EXPECT_EQ(name->GetText(), "<color=red>Evil</color>");
    // The tags stay in the string, so it is this flag that keeps them from being read as markup.
    EXPECT_FALSE(name->richText);
    EXPECT_FALSE(rows[0]->Find("Flag/Code")->GetComponent<engine::ui::Text>()->richText);
}

TEST_F(RankingTest, BoardLoadedFromTheServerShowsThePlayersRow) {
    deadlanes::testing::TestGameServer server;
    const std::string me = DO::Player().playerGuid;
    // Puts a record straight into the server, without the game's own upload.
    auto upload = [&](const std::string& player, const std::string& campaign, long long income,
                      int gold) {
        std::string json = R"({"playerGuid":")" + player + R"(","playerName":"P )" + player +
                           R"(","campaignGuid":")" + campaign + R"(","day":3,"totalIncome":)" +
                           std::to_string(income) + R"(,"goldUsed":)" + std::to_string(gold) + "}";
        server.Seed(json);
    };
    upload("rival", "c1", 5000, 0);
    upload(me, "c2", 3000, 0);
    // The highest income of the three, but with gold spent, so it must be missing from the normal
    // board: two rows remain, 5000 before 3000.
    upload("goldie", "c3", 9000, 4);
    Api::endpoint = server.endpoint();
    ranking_->type = "normal";
    ranking_->Load(ranking_->type);
    EXPECT_TRUE(loading_->activeSelf());
    auto start = std::chrono::steady_clock::now();
    // Frames drive the request until it is done. The five-second limit turns a server that never
    // answers into a failed row count instead of a hang.
    while (ranking_->request() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        world_->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(TextAt(rows[0], "Name"), "P rival");
    EXPECT_EQ(TextAt(rows[1], "Name"), "P " + me);
    EXPECT_EQ(ColorOf(rows[1]), kMine);
    EXPECT_EQ(TextAt(rows[1], "Income"), "$3,000");
    // The seeded records carry no flag, so this code is filled in somewhere between seeding and
    // drawing.
    EXPECT_EQ(TextAt(rows[1], "Flag/Code"), "US");
    EXPECT_FALSE(loading_->activeSelf());
}

}  // namespace
