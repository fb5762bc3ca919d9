// The day loop of the game scene: waves and their counts, the deploy counter and the rest bar, the
// zombie pool and cap, the end of the day with its income, game over with the extra life and the
// gold retry; and the status bar and heartbeat of the campaign screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/heartbeat.h"
#include "campaign/status_bar.h"
#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera_shake.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/game_scene.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"

using namespace deadlanes;
using engine::GameObject;

namespace {

// Each test gets an empty data folder and a world of its own, so a save file found by a test was
// written by that test. The game is driven by hand: MakeGame starts a day, KillWave moves the
// counters as if the wave had been fought, and Seconds lets the day loop react. Most tests have no
// zombie objects, because the loop judges a wave by its counters.
class DayLoop : public deadlanes::testing::FreshDataFolder {
  protected:
    engine::World world;

    void SetUp() override {
        FreshDataFolder::SetUp();
        world.MakeCurrent();
        world.content().SetFolder(dir_);  // no content: every template comes from the test
        // A fixed seed makes the random draws of a test repeat from run to run.
        engine::Random::Seed(7);
    }
    void TearDown() override {
        // The poster is static and the tests' lambdas capture locals by reference, so it must be
        // gone before the next test runs.
        CampaignGame::logPoster = nullptr;
        // The time scale is shared by all tests; a test that ends with its game stopped would
        // otherwise slow or freeze the next one.
        engine::Time::SetTimeScale(1);
        FreshDataFolder::TearDown();
    }

    // A game controller with a deploy counter, made active after `setup` has set its fields.
    CampaignGame* MakeGame(int day, std::function<void(CampaignGame&)> setup = {}) {
        // The day goes into the record before the game object exists, since the game reads it when
        // it starts.
        DO::Campaign().day = day;
        GameObject* o = world.CreateObject("Game");
        // The object stays inactive while it is filled, so the component starts only once its
        // counter, its curve and the fields from `setup` are in place.
        o->SetActive(false);
        auto* game = o->AddComponent<CampaignGame>();
        GameObject* count = world.CreateObject("Count", o);
        game->deployButtonCount = count->AddComponent<engine::ui::Text>();
        // A flat curve gives a base of 4 zombies a wave on any day, the figure behind the totals
        // the tests expect.
        game->zombiePreWaveByDay = engine::AnimationCurve::Constant(4);
        game->restTimePreWave = 8;
        // Runs after the defaults above, so a test can replace any of them.
        if (setup) setup(*game);
        o->SetActive(true);
        // This frame starts the game: on return the first wave, or the first rest, has already
        // begun.
        world.Frame(0.02f);
        return game;
    }
    std::string Count(CampaignGame* game) { return game->deployButtonCount->text; }
    void Seconds(float s) {
        // 50 frames of 0.02 s make a second, and the count is cut to a whole number: 2.5 s is 125
        // frames. Waits in the tests run a little past their mark, such as 9.1 for 9 s, so that no
        // result hangs on the last frame.
        for (int i = 0; i < static_cast<int>(s * 50); ++i) world.Frame(0.02f);
    }
    // Marks every zombie due so far as deployed and killed.
    void KillWave(CampaignGame* game) {
        // All three counters run over the whole day, so they are levelled at the total and not at
        // the wave's own share: after the second wave of day 1 that is 8, not 4. Sent equal to
        // total means none is still to come, killed equal to total means none is alive. The loop
        // notices on the next frame, or at once in NextWave.
        game->zombieCount = game->zombieTotal;
        CampaignGame::zombieKillCount = game->zombieTotal;
    }
};

}  // namespace

TEST(DayRules, WavesAndRestByDay) {
    // The table sits on the steps of both rules. Waves are 3 plus one for each full ten days, up
    // to the limit passed in: day 19 gives 4, day 20 gives 5, day 100 stays at 5. The rest loses a
    // second for each full twenty days but keeps at least 2: day 100 gives 8 - 5 = 3, while 2.5 on
    // day 20 would be 1.5 and becomes 2.
    struct Case {
        int day;
        float rest;
        int waves;
        float restAfter;
    } cases[] = {{1, 8, 3, 8},  {9, 8, 3, 8},  {10, 8, 4, 8},  {19, 8, 4, 8},    {20, 8, 5, 7},
                 {39, 8, 5, 7}, {40, 8, 5, 6}, {100, 8, 5, 3}, {20, 2.5f, 5, 2}, {200, 8, 5, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(CampaignGame::WaveTotalForDay(c.day, 5), c.waves) << "day " << c.day;
        EXPECT_FLOAT_EQ(CampaignGame::RestTimeForDay(c.rest, c.day), c.restAfter)
            << "day " << c.day;
    }
    // With a limit of 6, day 30 reaches 3 + 3 = 6, which shows that the fives above on later days
    // come from the limit argument.
    EXPECT_EQ(CampaignGame::WaveTotalForDay(30, 6), 6);
}

TEST(DayRules, ZombieTotalsGrowPerWaveAndTheLastWaveOfALaterDayCarriesAFifthMore) {
    // The extra fifth is taken on the running total, not on the last wave alone. On day 20 the
    // waves add 6, 7, 7, 8 and 8, which makes 36; 36 * 1.2 = 43.2 is rounded up to 44, so the last
    // wave really brings 16.
    struct Case {
        int day, base, waves;
        std::vector<int> totals;  // cumulative after each wave
    } cases[] = {
        {4, 4, 3, {4, 8, 12}},            // w / 10 is 0 below wave 10
        {5, 4, 3, {4, 9, 17}},            // 4, +5, +5 = 14, the last wave makes it ceil(16.8)
        {20, 6, 5, {6, 13, 20, 28, 44}},  // 36 becomes ceil(43.2)
    };
    for (const Case& c : cases) {
        // Each result is fed into the next call, so the waves must be worked through in order,
        // starting from 0.
        int total = 0;
        for (int w = 1; w <= c.waves; ++w) {
            total = CampaignGame::ZombieTotalAfterWave(total, w, c.day, c.base, c.waves);
            EXPECT_EQ(total, c.totals[static_cast<size_t>(w - 1)])
                << "day " << c.day << " wave " << w;
        }
    }
}

TEST(DayRules, BookedIncome) {
    engine::Random::Seed(3);
    // The booking is three quarters of the income plus 100, cut to whole dollars: 3866 gives
    // 2999.5 and books 2999. 3867 gives 3000.25 and books exactly 3000, so the fraction is dropped
    // before the comparison with the cap and a plain 3000 does not count as over it.
    struct Case {
        int income, booked;
    } cases[] = {{0, 100}, {3000, 2350}, {3866, 2999}, {3867, 3000}};
    for (const Case& c : cases) EXPECT_EQ(CampaignGame::BookedIncome(c.income, 9), c.booked);
    // Over the cap: 3000 plus 1 to the day number, both ends possible.
    std::vector<int> seen;
    // 4000 would book 3100, so every draw goes over the cap and, on day 4, must land on 3001 to
    // 3004. With four possible results, 400 draws are ample to meet both ends.
    for (int i = 0; i < 400; ++i) {
        int booked = CampaignGame::BookedIncome(4000, 4);
        ASSERT_GE(booked, 3001);
        ASSERT_LE(booked, 3004);
        seen.push_back(booked);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3001), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3004), seen.end());
    // 3725 s is 62 * 60 + 5: minutes run on past 59, with no hours field.
    EXPECT_EQ(CampaignGame::FormatGameTime(3725.2f), "62:05");
    EXPECT_EQ(CampaignGame::FormatGameTime(7), "00:07");
}

TEST(DayRules, TheGameTimeRoundsTheWholeSecondsBeforeSplittingThem) {
    // 59.5 s becomes 60 whole seconds first and then 1 minute 0; splitting before rounding could
    // show "00:60". A negative time shows as zero, and 100 minutes simply take a third digit.
    struct Case {
        float seconds;
        const char* shown;
    } cases[] = {{59.5f, "01:00"}, {119.6f, "02:00"}, {3599.5f, "60:00"}, {119.4f, "01:59"},
                 {0.4f, "00:00"},  {-3, "00:00"},     {6000.2f, "100:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(CampaignGame::FormatGameTime(c.seconds), c.shown) << c.seconds << " s";
}

// Day 1 has no opening rest: the single frame in MakeGame is enough to start the first wave.
TEST_F(DayLoop, DayOneStartsWithAWaveAndCountsOneOfThree) {
    CampaignGame* game = MakeGame(1);
    EXPECT_EQ(CampaignGame::Instance(), game);
    EXPECT_EQ(game->waveTotal, 3);
    EXPECT_EQ(game->waveCount, 1);
    EXPECT_EQ(game->zombieTotal, 4);
    EXPECT_EQ(Count(game), "1/3");
    EXPECT_EQ(DO::Player().reachedDay, 1);
    // The reached day is written to disk as the day starts, not only when it ends.
    EXPECT_TRUE(SaveLoad::Exists("Player"));
}

TEST_F(DayLoop, ALaterDayStartsWithARestAndTheWaveKeyWaitsForTheLastKill) {
    CampaignGame* game = MakeGame(20);
    EXPECT_EQ(game->waveTotal, 5);
    EXPECT_FLOAT_EQ(game->restTimePreWave, 7);
    // No wave has started yet, but the counter already names the one to come, hence "1/5" beside a
    // waveCount of 0.
    EXPECT_EQ(game->waveCount, 0);
    EXPECT_EQ(Count(game), "1/5");
    Seconds(9.1f);  // rest + 2
    ASSERT_EQ(game->waveCount, 1);
    ASSERT_EQ(game->zombieTotal, 4);

    // While zombies of the wave live, the key does nothing and the rest never starts.
    game->zombieCount = 3;
    // Three sent and one killed leaves two alive, and one more of the four is still to come.
    CampaignGame::zombieKillCount = 1;
    game->NextWave();
    EXPECT_EQ(game->waveCount, 1);
    // 20 s is well beyond the 7 s rest and the 2 s after it, so a rest that had wrongly begun
    // would have brought the second wave by now.
    Seconds(20);
    EXPECT_EQ(game->waveCount, 1);

    KillWave(game);
    world.Frame(0.02f);
    EXPECT_TRUE(game->isWaveCleared);
    EXPECT_EQ(Count(game), "2/5");
    Seconds(3.5f);  // half the rest: the bar is half full
    // 3.5 s of a 7 s rest is half. The tolerance of 0.02 is 0.14 s of that rest, or seven frames.
    EXPECT_NEAR(game->deployProgressAnchorMax.x, 0.5f, 0.02f);
    game->NextWave();  // the key skips the rest
    EXPECT_EQ(game->waveCount, 2);
    EXPECT_FALSE(game->isWaveCleared);
}

TEST_F(DayLoop, TheLastKillOfTheLastWaveFinishesTheDayAndBooksIt) {
    std::string posted;
    CampaignGame::logPoster = [&](const std::string& path, const std::string& data) {
        EXPECT_EQ(path, "/api.php?action=AddLog");
        posted = data;
    };
    // The record starts with figures other than zero so that the checks below can tell adding to
    // them from overwriting them.
    DO::Campaign().balance = 1000;
    DO::Campaign().killCount = 5;
    DO::Campaign().totalIncome = 700;
    DO::Campaign().dayShoppingItems = {"Grenade"};
    DO::Player().playerName = "Ada";
    CampaignGame* game = MakeGame(1);
    // Starts at 2 because day 1 has already begun its first wave. The frame lets the loop see the
    // wave cleared, then the key skips the rest.
    for (int w = 2; w <= 3; ++w) {
        KillWave(game);
        world.Frame(0.02f);
        game->NextWave();
    }
    ASSERT_EQ(game->waveCount, 3);
    // Income during the day stays apart from the balance until the day is booked.
    CampaignGame::Income(200);
    KillWave(game);
    game->NextWave();  // the wave key after the last wave starts no fourth one
    EXPECT_EQ(game->waveCount, 3);
    // The booking comes 2 s after the last kill. At 1 s the day is won but not booked; the further
    // 1.2 s takes it past the mark.
    Seconds(1);
    EXPECT_TRUE(game->finished);
    EXPECT_FALSE(game->dayFinished);
    Seconds(1.2f);
    ASSERT_TRUE(game->dayFinished);

    // Read back from the file, so the checks cover what was saved and not just what is in memory.
    auto saved = CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->dayIncome, 250);  // 200 * 0.75 + 100
    EXPECT_EQ(saved->balance, 1250);
    EXPECT_EQ(saved->totalIncome, 950);
    // Three waves of 4 make a zombieTotal of 12 on day 1, so the record goes from 5 to 17.
    EXPECT_EQ(saved->killCount, 5 + game->zombieTotal);
    EXPECT_TRUE(saved->dayFinish);
    EXPECT_FALSE(saved->dayShoppingFinish);
    EXPECT_TRUE(saved->dayShoppingItems.empty());
    EXPECT_EQ(saved->playerName, "Ada");
    EXPECT_NEAR(saved->playTime, 2.2f, 0.3f);
    // The log is the same record, enciphered with the game's key.
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(AES256().Decrypt(posted, Config::encryptionKey()), saved->ToJson());
}

// The day ends 2 s after its last kill. A player who dies in those 2 s has lost the day: the
// campaign goes (or an extra life is spent on the same day) and nothing is booked or uploaded.
// Once the day is booked, nothing can hurt the player while the scene fades out.
TEST_F(DayLoop, DyingAfterTheLastKillLosesTheDayAndAfterTheBookingNothingHurts) {
    struct Case {
        const char* what;
        bool extraLife;
        // 1 s falls inside the 2 s before the booking, 2.5 s after it.
        float biteAfter;  // seconds after the last kill
        bool booked;
    } cases[] = {{"no extra life", false, 1, false},
                 {"an extra life", true, 1, false},
                 {"bitten once the day is booked", false, 2.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // File and memory are both cleared, or an item or a result of the previous case would leak
        // into this one.
        SaveLoad::DeleteString("Campaign");
        DO::Reset();
        DO::Campaign().playerMaxHealth = 120;
        // 80 of 120 tells the outcomes apart: untouched health stays at 80, an extra life fills it
        // to 120.
        DO::Campaign().playerHealth = 80;
        if (c.extraLife) DO::Campaign().availableItems = {"Clone"};
        // A campaign file exists beforehand, so its absence at the end proves that it was deleted.
        SaveLoad::SaveString("Campaign", DO::Campaign().ToJson());
        int posts = 0;
        CampaignGame::logPoster = [&](const std::string&, const std::string&) { ++posts; };
        GameObject* hero = world.CreateObject("Player");
        auto* player = hero->AddComponent<Player>();
        CampaignGame* game = MakeGame(3, [&](CampaignGame& g) { g.player = player; });
        // Day 3 opens with a rest, so the key has to start the first wave as well. No frame is
        // needed between the waves, because NextWave looks at the counters itself.
        for (int w = 1; w <= 3; ++w) {
            game->NextWave();
            KillWave(game);
        }
        ASSERT_EQ(game->waveCount, 3);
        Seconds(c.biteAfter);
        ASSERT_TRUE(game->finished);
        // More than the full 120, so the hit kills whenever the player can still be hurt.
        player->Hurt(500);
        // Runs well past the 2 s mark, so a booking that the death failed to call off would show
        // up here.
        Seconds(3);

        EXPECT_EQ(game->dayFinished, c.booked);
        EXPECT_EQ(posts, c.booked ? 1 : 0);
        EXPECT_EQ(player->isDead, !c.booked);
        // LoadString is dereferenced only if the file exists; a lost campaign has none and gives
        // an empty optional.
        auto saved = SaveLoad::Exists("Campaign")
                         ? CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"))
                         : std::nullopt;
        if (c.booked) {
            ASSERT_TRUE(saved);
            EXPECT_TRUE(saved->dayFinish);
            EXPECT_EQ(saved->day, 3);
            EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, 80);
        } else if (c.extraLife) {
            ASSERT_TRUE(saved);
            EXPECT_FALSE(saved->dayFinish) << "the same day is played again";
            EXPECT_EQ(saved->day, 3);
            EXPECT_TRUE(saved->availableItems.empty());
            EXPECT_FLOAT_EQ(saved->playerHealth, 120);
        } else {
            EXPECT_FALSE(saved) << "the lost campaign is not saved again";
            EXPECT_EQ(DO::Campaign().day, 1);
            EXPECT_FALSE(DO::Campaign().dayFinish);
        }
        // Game and hero go before the next case builds its own, and the frame lets their removal
        // take effect.
        engine::Destroy(game->gameObject());
        engine::Destroy(hero);
        world.Frame(0.02f);
    }
}

TEST_F(DayLoop, HitmanSuitAddsFiveHundredAtTheEndOfTheDay) {
    DO::Campaign().suit = "HitmanSuit";
    DO::Campaign().balance = 0;
    CampaignGame* game = MakeGame(3);
    game->Finish();
    // No income still books 100 (0 * 0.75 + 100), and the suit adds 500 to that.
    EXPECT_EQ(DO::Campaign().balance, 600);
}

TEST_F(DayLoop, GameOverRetryPriceAndTheResetRecord) {
    struct Case {
        int day;
        bool retryShown;
        int gold;
    } cases[] = {{1, false, 0}, {7, true, 60}};
    for (const Case& c : cases) {
        // Puts a file on disk so that the check for its removal below means something.
        SaveLoad::SaveString("Campaign", DO::Campaign().ToJson());
        // The retry button and the stats text are wired while the game object is still inactive.
        // The price is written to the label that is the button's first child.
        CampaignGame* game = MakeGame(c.day, [&](CampaignGame& g) {
            GameObject* retry = world.CreateObject("Retry", g.gameObject());
            GameObject* label = world.CreateObject("Label", retry);
            label->AddComponent<engine::ui::Text>();
            g.retryButton = retry;
            g.statsText =
                world.CreateObject("Stats", g.gameObject())->AddComponent<engine::ui::Text>();
        });
        DO::Campaign().killCount = 1234;
        CampaignGame::zombieKillCount = 2;
        game->Gameover();
        EXPECT_EQ(game->retryButton->activeSelf(), c.retryShown) << "day " << c.day;
        if (c.retryShown) {
            EXPECT_EQ(game->retryGold, c.gold);
            EXPECT_NE(
                game->retryButton->children().front()->GetComponent<engine::ui::Text>()->text.find(
                    "60"),
                std::string::npos);
        }
        // The stats add the day's kills to those of the record: 1234 + 2 = 1236, with a thousands
        // separator.
        EXPECT_NE(game->statsText->text.find("1,236"), std::string::npos) << game->statsText->text;
        // The campaign is lost: the file is gone and a fresh day 1 record is in memory.
        EXPECT_FALSE(SaveLoad::Exists("Campaign"));
        EXPECT_EQ(DO::Campaign().day, 1);
        EXPECT_EQ(DO::Campaign().killCount, 0);
        // The lost record is kept as JSON from before the reset, with 1234 kills and without the
        // day's 2.
        EXPECT_NE(game->campaignDataCacheJson.find("\"killCount\":1234"), std::string::npos);
        engine::Destroy(game->gameObject());
        world.Frame(0.02f);
    }
}

TEST_F(DayLoop, GoldRetryRestoresTheDayForItsPriceOrNothingWithoutTheGold) {
    DO::Campaign().day = 7;
    DO::Campaign().balance = 4321;
    SaveLoad::SaveString("Campaign", DO::Campaign().ToJson());
    // One short of the price of 60 on day 7. The refusal must take no gold and bring back no file.
    DO::Player().gold = 59;
    CampaignGame* game = MakeGame(7);
    DO::Campaign().playerHealth = 0;
    game->Gameover();
    game->TryAgainByGold();  // 59 < 60: refused
    EXPECT_EQ(DO::Player().gold, 59);
    EXPECT_FALSE(SaveLoad::Exists("Campaign"));

    DO::Player().gold = 100;
    game->TryAgainByGold();
    EXPECT_EQ(DO::Player().gold, 40);
    // Drops the records in memory, so everything checked from here on was reloaded from the files
    // that the retry wrote.
    DO::Reset();
    EXPECT_EQ(DO::Player().gold, 40);
    const CampaignModel& c = DO::Campaign();
    EXPECT_EQ(c.day, 7);
    EXPECT_EQ(c.balance, 4321);
    EXPECT_EQ(c.retryCount, 1);
    EXPECT_EQ(c.goldUsed, 60);
    // The player died with 0 health; without healing, the restored day would begin with a dead
    // player.
    EXPECT_EQ(c.playerHealth, c.playerMaxHealth);
}

TEST_F(DayLoop, AnExtraLifeIsUsedOneAtATime) {
    // Two of them, so that one left over shows a single life spent and not the whole stock.
    DO::Campaign().availableItems.push_back("Clone");
    DO::Campaign().availableItems.push_back("Clone");
    DO::Campaign().playerMaxHealth = 120;
    CampaignGame* game = MakeGame(4);
    DO::Campaign().playerHealth = 0;
    game->Gameover();
    auto saved = CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::count(saved->availableItems.begin(), saved->availableItems.end(), "Clone"), 1);
    EXPECT_EQ(saved->playerHealth, 120);
    EXPECT_EQ(saved->day, 4);  // the campaign goes on
}

// One slow frame runs up to 12 physics steps, each may send a zombie, and a new zombie lists
// itself only on the next frame: the cap counts zombies sent and not yet killed.
TEST_F(DayLoop, TheZombieCapHoldsOnASlowFrameInTheCampaignOnly) {
    GameObject* zombieTemplate = world.content().AddTemplateText(
        "Zombies/Walker", R"({"name": "Walker", "components": [{"type": "Zombie"}]})");
    ASSERT_NE(zombieTemplate, nullptr);
    // No street is loaded here, so the one lane is made by hand and put into the static list of
    // ground colliders.
    GameObject* lane = world.CreateObject("Lane");
    lane->SetPosition(engine::Vec3(0, -1, 0));
    Ground::groundColliders = {lane};
    // The same 4 a wave as the campaign's curve gives, so the two cases differ only in whether the
    // cap applies.
    DO::Playground().totalZombiePreWave = 4;
    struct Case {
        bool playground;
        // With a cap of 2 the campaign sends 2 of its 4; after one kill, 2 - 1 = 1 is alive and a
        // single zombie more may follow, making 3. The playground ignores the cap and sends all 4
        // in the first slow frame.
        int sentInASlowFrame, sentAfterAKill;
    } cases[] = {{false, 2, 3}, {true, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playground ? "playground" : "campaign");
        CampaignGame* game = MakeGame(2, [&](CampaignGame& g) {
            g.isPlayground = c.playground;
            g.maxZombieInMap = 2;
        });
        // Set after the start, because starting the game fills the pool itself from the content's
        // templates.
        game->zombieSeed = {zombieTemplate};
        // Day 2 opens with a rest; the key skips it so that the slow frame falls within the wave.
        game->NextWave();
        ASSERT_EQ(game->zombieTotal, 4);
        world.Frame(0.24f);
        EXPECT_EQ(game->zombieCount, c.sentInASlowFrame);
        CampaignGame::zombieKillCount = 1;
        world.Frame(0.24f);
        EXPECT_EQ(game->zombieCount, c.sentAfterAKill);
        for (GameObject* r : world.Roots())
            if (r->name() == "Walker(Clone)") engine::Destroy(r);
        engine::Destroy(game->gameObject());
        world.Frame(0.02f);
    }
}

TEST_F(DayLoop, TheDaysPoolWeighsKindsByTheirCurveRoundedToEven) {
    world.content().AddTemplateText("Zombies/A", R"({"name": "A", "components": [{"type": "Zombie",
        "deployPriority": [[0, 2.5]]}]})");
    world.content().AddTemplateText("Zombies/B", R"({"name": "B", "components": [{"type": "Zombie",
        "deployPriority": [[0, 0.4]]}]})");
    world.content().AddTemplateText("Zombies/C", R"({"name": "C", "components": [{"type": "Zombie",
        "deployPriority": [[0, 1.5]]}]})");
    // Each kind goes into the pool as often as its rounded curve value says, halves going to the
    // even number: 2.5 and 1.5 both give 2 entries, while 0.4 gives none and leaves B out.
    CampaignGame* game = MakeGame(3);
    std::vector<std::string> names;
    for (auto& t : game->zombieSeed) names.push_back(t->name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "C", "C"}));
}

TEST_F(DayLoop, PlaygroundWavesNeverEndAndTakeTheRecordsCount) {
    DO::Playground().totalZombiePreWave = 7;
    // Replaces the 8 s that MakeGame sets, and no day rule shortens it.
    DO::Playground().waveInterval = 3;
    CampaignGame* game = MakeGame(1, [](CampaignGame& g) { g.isPlayground = true; });
    EXPECT_FLOAT_EQ(game->restTimePreWave, 3);
    // Six waves go beyond the 3 that day 1 has in the campaign. Each wave takes the 3 s rest plus
    // 2 s, and the total grows by a flat 7 with no increase per wave.
    for (int w = 1; w <= 6; ++w) {
        Seconds(5.1f);
        EXPECT_EQ(game->waveCount, w);
        EXPECT_EQ(game->zombieTotal, 7 * w);
        KillWave(game);
    }
    EXPECT_FALSE(game->finished);
}

TEST_F(DayLoop, PauseStopsTheDayAndResumeGoesOn) {
    CampaignGame* game = MakeGame(2);
    game->Pause();
    // Longer than the whole opening rest of day 2, so a clock that still ran would start the first
    // wave.
    Seconds(20);
    EXPECT_EQ(game->waveCount, 0);
    game->Resume();
    // 8 s of rest plus 2 s and a margin: the pause has used up none of the rest.
    Seconds(10.1f);
    EXPECT_EQ(game->waveCount, 1);
}

TEST_F(DayLoop, StatusBarShowsHealthRoundedUpMoneyAndGold) {
    DO::Campaign().playerHealth = 12.3f;
    DO::Campaign().playerMaxHealth = 105;
    DO::Campaign().balance = 12345;
    DO::Player().gold = 1500;
    GameObject* o = world.CreateObject("Status");
    auto* bar = o->AddComponent<StatusBar>();
    bar->healthView = world.CreateObject("H", o)->AddComponent<engine::ui::Text>();
    bar->balanceView = world.CreateObject("B", o)->AddComponent<engine::ui::Text>();
    bar->goldView = world.CreateObject("G", o)->AddComponent<engine::ui::Text>();
    world.Frame(0.02f);
    // 12.3 is rounded up to 13, so a player with a fraction of a point left does not read as dead.
    EXPECT_EQ(bar->healthView->text, "13/105");
    EXPECT_EQ(bar->balanceView->text, "$12,345");
    EXPECT_EQ(bar->goldView->text, "1,500");
    // It writes only what changed, and a change shows on the next step.
    DO::Campaign().balance = 99;
    DO::Campaign().playerHealth = 100;
    world.Frame(0.02f);
    EXPECT_EQ(bar->healthView->text, "100/105");
    EXPECT_EQ(bar->balanceView->text, "$99");
    EXPECT_EQ(bar->goldView->text, "1,500");
}

// Game over resets the campaign record (or heals the player for the extra life) while the panel
// comes up: the bar behind it keeps showing how the day ended.
TEST_F(DayLoop, BehindTheGameOverPanelTheBarKeepsTheFiguresOfTheDeath) {
    // Both ways out change the record behind the panel: an extra life refills the health to 120,
    // no extra life replaces the whole record.
    for (bool extraLife : {false, true}) {
        SCOPED_TRACE(extraLife ? "an extra life" : "no extra life");
        DO::Reset();
        CampaignModel& campaign = DO::Campaign();
        campaign.playerMaxHealth = 120;
        campaign.playerHealth = 30;
        campaign.balance = 4321;
        if (extraLife) campaign.availableItems = {"Clone"};
        DO::Player().gold = 7;
        GameObject* o = world.CreateObject("Status");
        auto* bar = o->AddComponent<StatusBar>();
        bar->healthView = world.CreateObject("H", o)->AddComponent<engine::ui::Text>();
        bar->balanceView = world.CreateObject("B", o)->AddComponent<engine::ui::Text>();
        bar->goldView = world.CreateObject("G", o)->AddComponent<engine::ui::Text>();
        CampaignGame* game = MakeGame(4);
        EXPECT_EQ(bar->healthView->text, "30/120");
        DO::Campaign().playerHealth = -6;  // the last bite, in the same frame as the death
        // No frame has run since the health fell to -6, so the bar still shows 30. It has to take
        // the last figures, with health held at 0, before Gameover changes the record.
        game->Gameover();
        // A second of frames gives the bar every chance to pick up the new record by mistake.
        Seconds(1);
        EXPECT_EQ(bar->healthView->text, "0/120");
        EXPECT_EQ(bar->balanceView->text, "$4,321");
        EXPECT_EQ(bar->goldView->text, "7");
        engine::Destroy(game->gameObject());
        engine::Destroy(o);
        world.Frame(0.02f);
    }
}

TEST_F(DayLoop, HeartbeatSpeedsUpBelowFiftyAndStopsAfterDeath) {
    // Below 50 the speed rises evenly from 1 to 2 as health falls to 0: at 25 it is 1 + 25 / 50 =
    // 1.5.
    EXPECT_FLOAT_EQ(Heartbeat::SpeedFor(25), 1.5f);
    EXPECT_FLOAT_EQ(Heartbeat::SpeedFor(60), 1);
    EXPECT_FLOAT_EQ(Heartbeat::SpeedFor(0), 2);
    GameObject* o = world.CreateObject("Heart");
    o->SetActive(false);
    auto* heart = o->AddComponent<Heartbeat>();
    engine::AnimatorController controller;
    // The animator needs both parameters declared; "speed" and "health" are the two that the
    // heartbeat writes.
    controller.parameters = {{"speed", engine::AnimParamType::Float, 1},
                             {"health", engine::AnimParamType::Float, 100}};
    auto* animator = o->AddComponent<engine::Animator>();
    animator->controller = &controller;
    heart->animator = animator;
    o->SetActive(true);
    DO::Campaign().playerHealth = 25;
    world.Frame(0.02f);
    EXPECT_FLOAT_EQ(heart->animator->GetFloat("speed"), 1.5f);
    DO::Campaign().playerHealth = 150;
    world.Frame(0.02f);
    EXPECT_FLOAT_EQ(heart->animator->GetFloat("speed"), 1.5f);  // unchanged above 100
    // Only the speed is left alone above 100; the health parameter still follows the record.
    EXPECT_FLOAT_EQ(heart->animator->GetFloat("health"), 150);
    DO::Campaign().playerHealth = 0;
    world.Frame(0.02f);
    EXPECT_FALSE(o->activeSelf());
    DO::Campaign().playerHealth = 80;
    world.Frame(0.02f);
    // Health coming back does not restart the heartbeat, since the object stays switched off.
    EXPECT_FALSE(o->activeSelf());
}

TEST_F(DayLoop, TheStreetIsRebuiltAndTheFurthestCheckpointAheadMovesThePlayer) {
    world.content().AddTemplateText("Tools/Post", R"({"name": "Post"})");
    world.content().AddTemplateText("Items/CheckPoint", R"({"name": "CheckPoint", "components": [
        {"type": "Item", "itemType": 3, "template": "Tools/Post"}]})");
    // The player starts at x = 3. Of 5 and 12 the further one wins; -4 and 2 both lie behind and
    // leave the player in place, as does an empty street.
    struct Case {
        std::vector<float> checkpoints;
        float playerX;
    } cases[] = {{{5, 12}, 12}, {{-4, 2}, 3}, {{}, 3}};
    for (const Case& c : cases) {
        // The item cache is static and the record outlives a case, so both are emptied before the
        // next street is laid out.
        CampaignGame::itemCache.clear();
        DO::Campaign().stageItems.clear();
        for (float x : c.checkpoints)
            DO::Campaign().stageItems.push_back({"CheckPoint", {x, -1}, ""});
        GameObject* hero = world.CreateObject("Player");
        hero->SetPosition(engine::Vec3(3, -1, 0));
        CampaignGame* game =
            MakeGame(2, [&](CampaignGame& g) { g.player = hero->AddComponent<Player>(); });
        EXPECT_FLOAT_EQ(hero->position().x, c.playerX);
        int posts = 0;
        for (GameObject* r : world.Roots()) posts += r->name() == "Post(Clone)";
        // Every checkpoint is rebuilt, including those behind the player, which only fail to move
        // him.
        EXPECT_EQ(posts, static_cast<int>(c.checkpoints.size()));
        for (GameObject* r : world.Roots())
            if (r->name() == "Post(Clone)") engine::Destroy(r);
        engine::Destroy(game->gameObject());
        engine::Destroy(hero);
        world.Frame(0.02f);
    }
}

TEST_F(DayLoop, AnUnknownPlacedItemIsLeftOutAndTheRestRebuiltWithoutHarm) {
    world.content().AddTemplateText("Tools/Post", R"({"name": "Post"})");
    world.content().AddTemplateText("Items/CheckPoint", R"({"name": "CheckPoint", "components": [
        {"type": "Item", "itemType": 3, "template": "Tools/Post"}]})");
    CampaignGame::itemCache.clear();
    // The unknown name stands between two good ones, so the second post shows that rebuilding went
    // on after it.
    DO::Campaign().stageItems = {
        {"CheckPoint", {1, -1}, ""}, {"Nope", {2, -1}, ""}, {"CheckPoint", {9, -1}, ""}};
    CampaignGame* game = MakeGame(2);
    int posts = 0;
    for (GameObject* r : world.Roots()) posts += r->name() == "Post(Clone)";
    EXPECT_EQ(posts, 2);                              // both checkpoints stand
    EXPECT_EQ(game->waveTotal, 3);                    // the day goes on
    EXPECT_EQ(DO::Campaign().stageItems.size(), 3u);  // nothing of the record is lost
}

namespace {

using deadlanes::testing::kContentFolder;

// The two game scenes of the real content, headless.
using GameScenes = deadlanes::testing::GameScene;

}  // namespace

// A zombie walks up to the player and bites: the screen flashes red over the street, then
// clears, in the campaign and in the playground.
TEST_F(GameScenes, ABiteFlashesTheScreenRedInBothGameScenes) {
    for (const char* scene : {"CampaignGame", "PlaygroundGame"}) {
        SCOPED_TRACE(scene);
        DO::Reset();
        Open(scene);
        Frames(2);
        Player* player = Player::Instance();
        ASSERT_NE(player, nullptr);
        engine::Animator* overlay = player->gameAnimator.get();
        ASSERT_NE(overlay, nullptr) << "the player's hurt flash is wired";
        GameObject* flashObject = overlay->gameObject()->Find("HurtFlash");
        ASSERT_NE(flashObject, nullptr);
        auto* flash = flashObject->GetComponent<engine::ui::Image>();
        ASSERT_NE(flash, nullptr);
        EXPECT_FLOAT_EQ(flash->color.a, 0) << "no flash before a hit";

        GameObject* copy = Walker(1.5f)->gameObject();

        // Taken before the zombie arrives, to be compared once the bite has landed.
        const float health = DO::Campaign().playerHealth;
        float brightest = 0;
        int frame = 0;
        // Up to 600 frames, 10 s at 60 a second, leaving as soon as the overlay enters its hurt
        // state.
        for (; frame < 60 * 10 && !overlay->IsInState("HurtPlayer"); ++frame) Frames(1);
        ASSERT_TRUE(overlay->IsInState("HurtPlayer")) << "bitten within 10 s";
        // Lost health is checked for the campaign only; for the playground the flash alone counts.
        if (std::string(scene) == "CampaignGame") EXPECT_LT(DO::Campaign().playerHealth, health);
        for (int i = 0; i < 10; ++i) {
            Frames(1);
            // The flash swells and fades, so its peak over ten frames is kept; one sample could
            // catch it nearly clear.
            brightest = std::max(brightest, flash->color.a);
        }
        EXPECT_GT(brightest, 0.3f) << "the flash shows";
        engine::Destroy(copy);  // no more bites
        Frames(60);
        EXPECT_FLOAT_EQ(flash->color.a, 0) << "and fades";
        // The scene is dropped before the next one opens, and every pointer taken from it above
        // ends with it.
        world.reset();
    }
}

// The game-over figures keep clear of the leaderboard beside them: the longest German line
// ("Leben ... Tritt 1") ran under the board.
TEST_F(GameScenes, TheGameOverFiguresKeepClearOfTheLeaderboard) {
    DO::Reset();
    Open("CampaignGame");
    CampaignGame* game = CampaignGame::Instance();
    ASSERT_NE(game, nullptr);
    game->Gameover();
    // Gives the panel a few frames to come up and be laid out before its rectangles are read.
    Frames(3);
    GameObject* stats = world->Find("GameOverCanvas")->Find("Layout/Stats");
    GameObject* board = world->Find("GameOverCanvas")->Find("Layout/Ranking");
    ASSERT_TRUE(stats && board);
    ASSERT_TRUE(stats->activeInHierarchy());
    const engine::ui::Rect s = stats->GetComponent<engine::ui::RectTransform>()->screenRect();
    const engine::ui::Rect b = board->GetComponent<engine::ui::RectTransform>()->screenRect();
    // Compares the horizontal edges only: the right edge of the figures may touch the left edge of
    // the board but not pass it.
    EXPECT_LE(s.xMax(), b.x) << "the figures reach under the leaderboard";
}
