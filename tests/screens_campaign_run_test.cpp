// The bot's whole-campaign run, as the game binary does it from an empty data folder: it names
// the player, plays five days through every screen (the bot itself checks the saved records
// against what the screens showed after each day) and leaves records that agree with its summary;
// started again, it continues the campaign where the first run stopped.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <vector>

#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/run_command.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

struct GameRun {
    int code = -1;
    std::string output;
    nlohmann::json summary;
};

class CampaignRunTest : public FreshDataFolder {
  protected:
    GameRun Play(const std::string& args, const std::string& env = "") {
        const std::string summary = dir_ + "/summary.json";
        std::remove(summary.c_str());
        std::string cmd = env + (env.empty() ? "" : " ") + std::string(DEADLANES_BINARY) +
                          " --headless --autoplay --data-dir " + dir_ + " --summary " + summary +
                          " " + args + " 2>&1";
        GameRun r;
        deadlanes::testing::CommandRun ran = deadlanes::testing::RunCommand(cmd);
        r.code = ran.code;
        r.output = ran.output;
        std::ifstream in(summary);
        if (in) r.summary = nlohmann::json::parse(in, nullptr, false);
        return r;
    }
};

}  // namespace

TEST_F(CampaignRunTest, FiveDaysFromAnEmptyDataFolderLeaveRecordsThatAgreeWithTheScreens) {
    const int days = 5;
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        GameRun r = Play("--days " + std::to_string(days) + " --seed " + std::to_string(seed));
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_TRUE(r.summary.is_object()) << r.output;
        EXPECT_EQ(r.summary["result"], "finished") << r.output;
        ASSERT_EQ(r.summary["days"].size(), static_cast<size_t>(days)) << r.output;
        for (int d = 0; d < days; ++d) {
            const auto& played = r.summary["days"][d];
            EXPECT_EQ(played["day"], d + 1);
            EXPECT_EQ(played["result"], "finished");
            EXPECT_GT(played["kills"].get<int>(), 0);
            EXPECT_GT(played["income"].get<int>(), 0);
        }
        const auto& day = r.summary["days"][days - 1];
        if (seed == 3) {
            // The seed that plays with the wrench: a tool taken back and the record agreeing.
            int recycled = 0;
            for (const auto& played : r.summary["days"])
                recycled += played["recycled"]["count"].get<int>() +
                            played["recycled"]["failures"].get<int>();
            EXPECT_GT(recycled, 0) << r.output;
        }
        EXPECT_GT(r.summary["gameSeconds"].get<double>(), 0);
        EXPECT_NE(r.output.find("autoplay "), std::string::npos) << "a progress line";

        // The records as the next start reads them.
        Forget();
        const CampaignModel& c = DO::Campaign();
        EXPECT_EQ(c.day, days + 1);
        EXPECT_FALSE(c.dayFinish);
        EXPECT_TRUE(c.dayShoppingFinish);
        EXPECT_EQ(c.balance, day["balance"].get<int>());
        EXPECT_EQ(c.dayIncome + c.dayIncomeRewarded, day["income"].get<int>());
        EXPECT_EQ(DO::Player().gold, day["gold"].get<int>());
        EXPECT_EQ(DO::Player().playerName, "Autoplay");
        for (const auto& name : day["bought"])
            if (name != "Breakfast" && name != "FirstAid" &&
                name.get<std::string>().find("Training") == std::string::npos)
                EXPECT_NE(std::find(c.availableItems.begin(), c.availableItems.end(),
                                    name.get<std::string>()),
                          c.availableItems.end())
                    << name;
    }
}

TEST_F(CampaignRunTest, StartedAgainItContinuesTheCampaignWhereItStopped) {
    GameRun first = Play("--days 1 --seed 4");
    ASSERT_EQ(first.code, 0) << first.output;
    // The second run is cut short by game time: it only has to show which day it went on with.
    GameRun second = Play("--days 1 --seed 5 --seconds 20");
    ASSERT_EQ(second.code, 0) << second.output;
    ASSERT_TRUE(second.summary.is_object()) << second.output;
    ASSERT_GE(second.summary["days"].size(), 1u) << second.output;
    EXPECT_EQ(second.summary["days"][0]["day"], 2) << "continued, not started again";
    Forget();
    EXPECT_EQ(DO::Player().playerName, "Autoplay") << "named once";
    EXPECT_GE(DO::Campaign().day, 2);
}

namespace {

// A copy of the game's content in the test's folder, with some files changed by `edit`: the
// game reads it through DEADLANES_CONTENT_DIR.
std::string EditedContent(
    const std::string& dir,
    const std::vector<std::pair<std::string, std::function<std::string(std::string)>>>& edits) {
    namespace fs = std::filesystem;
    const std::string to = dir + "/content";
    fs::copy(deadlanes::testing::kContentFolder, to, fs::copy_options::recursive);
    for (auto& [file, edit] : edits) {
        std::ifstream in(to + "/" + file);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        std::ofstream(to + "/" + file, std::ios::trunc) << edit(text);
    }
    return to;
}

// The price of a catalogue entry ("cost", 0 when the entry does not say).
int ItemCost(const std::string& name) {
    std::ifstream in(std::string(DEADLANES_SOURCE_DIR) + "/content/Items/" + name + ".json");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    std::smatch m;
    return std::regex_search(text, m, std::regex("\"cost\": ([0-9]+)")) ? std::stoi(m[1]) : 0;
}

// Units a purchase of the catalogue entry adds ("quantity", 1 when the entry does not say).
int UnitsPerPurchase(const std::string& name) {
    std::ifstream in(deadlanes::testing::kContentFolder + "/Items/" + name + ".json");
    std::string text{std::istreambuf_iterator<char>(in), {}};
    std::smatch m;
    return std::regex_search(text, m, std::regex("\"quantity\": ([0-9]+)")) ? std::stoi(m[1]) : 1;
}

std::map<std::string, int> Total(const nlohmann::json& days, const char* field) {
    std::map<std::string, int> total;
    for (const auto& day : days)
        for (auto& [name, n] : day[field].items()) total[name] += n.get<int>();
    return total;
}

}  // namespace

// The bot sets down every kind of tool it owns and throws every kind of thrown item, in front of
// where it stands (the zombies' side), and what left the bar is what the record no longer owns.
TEST_F(CampaignRunTest, EveryToolItOwnsIsSetDownOrThrownAndTheRecordCountsThem) {
    CampaignModel c;
    c.day = 6;
    c.balance = 0;
    for (const char* name : {"Roadblock", "SpikeBarrier", "ClaymoreMine", "CheckPoint", "Grenade",
                             "Grenade", "Banana"})
        c.availableItems.push_back(name);
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    std::map<std::string, int> before;
    for (const std::string& name : c.availableItems) before[name] += 1;
    const size_t stagedBefore = c.stageItems.size();

    GameRun r = Play("--days 2 --seed 3");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.summary["result"], "finished") << r.output;
    const auto& days = r.summary["days"];
    auto placed = Total(days, "placed");
    auto thrown = Total(days, "thrown");
    for (const char* tool : {"Roadblock", "SpikeBarrier", "ClaymoreMine", "CheckPoint"})
        EXPECT_GE(placed[tool], 1) << tool << " never set down\n" << r.output;
    for (const char* item : {"Grenade", "Banana"})
        EXPECT_GE(thrown[item], 1) << item << " never thrown\n" << r.output;

    Forget();
    const CampaignModel& after = DO::Campaign();
    std::map<std::string, int> bought;
    for (const auto& day : days)
        for (const auto& name : day["bought"]) bought[name.get<std::string>()] += 1;
    for (auto& [name, n] : before) {
        if (name != "Roadblock" && name != "SpikeBarrier" && name != "ClaymoreMine" &&
            name != "CheckPoint" && name != "Grenade" && name != "Banana")
            continue;
        int perPurchase = UnitsPerPurchase(name);
        int owned = static_cast<int>(
            std::count(after.availableItems.begin(), after.availableItems.end(), name));
        EXPECT_EQ(owned, n + perPurchase * bought[name] - placed[name] - thrown[name]) << name;
    }
    // What was set down stands in the record, where the zombies come from (not behind the start).
    int newlyStaged = 0;
    for (size_t i = stagedBefore; i < after.stageItems.size(); ++i) {
        const StageItem& s = after.stageItems[i];
        ++newlyStaged;
        EXPECT_GT(placed[s.name], 0) << s.name;
        EXPECT_GE(s.pos.x, -1.0f) << s.name;
        EXPECT_LE(s.pos.y, 0.0f) << s.name;
        EXPECT_GE(s.pos.y, -2.5f) << s.name;
    }
    EXPECT_GT(newlyStaged, 0);
}

// Per day: the health it began with, the lowest it fell to and the health it ended with (0 for a
// game over), and the day's game time.
TEST_F(CampaignRunTest, EachDayReportsItsHealthAndGameTime) {
    struct Case {
        int day;
        float health;
        const char* result;
    } cases[] = {{1, 100, "finished"}, {25, 1, "gameover"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.result);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        CampaignModel c;
        c.day = k.day;
        c.playerHealth = k.health;
        // With one health point the first touch ends the day; whether the bot is touched at all
        // depends on how the seed's day plays, so the first seed whose day ends as asked is taken.
        GameRun r;
        for (int seed = 3; seed < 11; ++seed) {
            std::filesystem::remove_all(dir_);
            std::filesystem::create_directories(dir_);
            Forget();
            ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
            r = Play("--days 1 --seed " + std::to_string(seed));
            ASSERT_EQ(r.code, 0) << r.output;
            if (r.summary["days"].size() == 1u && r.summary["days"][0]["result"] == k.result) break;
        }
        ASSERT_EQ(r.summary["days"].size(), 1u) << r.output;
        const auto& d = r.summary["days"][0];
        EXPECT_EQ(d["result"], k.result);
        EXPECT_EQ(d["healthStart"].get<float>(), k.health);
        float lowest = d["healthLowest"].get<float>(), end = d["healthEnd"].get<float>();
        EXPECT_LE(lowest, std::min(k.health, end));
        if (std::string(k.result) == "gameover") {
            EXPECT_EQ(end, 0);
            EXPECT_EQ(lowest, 0) << "never below 0, as the bar shows it";
        } else {
            EXPECT_GT(end, 0);
        }
        EXPECT_TRUE(d["placed"].is_object() && d["thrown"].is_object()) << d.dump();
        double seconds = d["dayGameSeconds"].get<double>();
        EXPECT_GT(seconds, 5);
        EXPECT_LE(seconds, r.summary["gameSeconds"].get<double>());
    }
}

// A wave whose zombies cannot be killed makes no progress: after 60 game seconds the bot gives
// up, names what is left on the street, and exits non-zero.
TEST_F(CampaignRunTest, AWaveThatMakesNoProgressIsGivenUpOnWithWhatIsLeftOnTheStreet) {
    auto immortal = [](std::string text) {
        text = std::regex_replace(text, std::regex("\"health\": [0-9.]+"), "\"health\": 1000000");
        return std::regex_replace(text, std::regex("\"speed\": [0-9.]+"), "\"speed\": 0.01");
    };
    std::string content = EditedContent(dir_, {{"Bodies/ZombieBase.json", immortal},
                                               {"Zombies/ZombieWalking.json", immortal},
                                               {"Zombies/ZombieDog.json", immortal},
                                               {"Zombies/ZombieRunner.json", immortal}});
    // (Seed 2 skips the opening story, whose first zombie cannot be killed either.)
    GameRun r = Play("--days 1 --seed 2", "DEADLANES_CONTENT_DIR=" + content);
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(r.summary["result"], "stuck") << r.output;
    const std::string why = r.summary["failure"];
    EXPECT_NE(why.find("made no progress"), std::string::npos) << why;
    EXPECT_NE(why.find("60 game seconds"), std::string::npos) << why;
    EXPECT_NE(why.find("ZombieWalking at ("), std::string::npos) << why;
    EXPECT_NE(why.find("playing "), std::string::npos) << "its state" << why;
    EXPECT_NE(why.find("the player at ("), std::string::npos) << why;
    EXPECT_LT(r.summary["gameSeconds"].get<double>(), 90);
}

// A dialog over the menu: the unreadable player file is answered as a person would ("Start
// fresh") and the day is played; a dialog that does not close, or one the bot does not know,
// ends the run with a message instead of clicks behind it for ever.
TEST_F(CampaignRunTest, ADialogIsAnsweredOrTheRunStopsWithAMessage) {
    struct Case {
        const char* name;
        std::string file;  // content file changed, "" for none
        std::function<std::string(std::string)> edit;
        int code;
        const char* says;
    } cases[] = {
        {"answered", "", nullptr, 0, "answered \"Start fresh\""},
        {"its button does nothing", "Ui/PlayerDataCheck.json",
         [](std::string t) {
             size_t at = t.find("\"type\": \"Button\",");
             return t.insert(at + 17, " \"interactable\": false,");
         },
         3, "does not close"},
        {"a dialog it does not know", "Scenes/Main.json",
         [](std::string t) {
             return std::regex_replace(t, std::regex("\"name\": \"PlayerDataCheck\""),
                                       "\"name\": \"FileCheck\"");
         },
         3, "is covered by FileCheck/Message"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        std::ofstream(dir_ + "/Player.data") << "%% not a player record %%\n";
        std::string env;
        if (!k.file.empty())
            env = "DEADLANES_CONTENT_DIR=" + EditedContent(dir_, {{k.file, k.edit}});
        GameRun r = Play("--days 1 --seed 1", env);
        EXPECT_EQ(r.code, k.code) << r.output;
        EXPECT_NE(r.output.find(k.says), std::string::npos) << r.output;
        if (k.code == 0) {
            EXPECT_EQ(r.summary["result"], "finished") << r.output;
        } else {
            EXPECT_EQ(r.summary["result"], "stuck") << r.output;
            EXPECT_NE(r.output.find("Your player file could not be read."), std::string::npos)
                << "the message names what the dialog says\n"
                << r.output;
            EXPECT_LT(r.summary["gameSeconds"].get<double>(), 90) << r.output;
        }
    }
}

// A visit that buys all three things ends in the fade to the next screen: the balance the shop
// showed after the last purchase, read during that fade, is the one the record keeps.
TEST_F(CampaignRunTest, AShopVisitOfThreePurchasesAgreesWithTheRecord) {
    for (int seed : {1, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        CampaignModel c;
        c.day = 8;
        c.balance = 60000;
        ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        GameRun r = Play("--days 1 --seed " + std::to_string(seed));
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_EQ(r.summary["result"], "finished") << r.output;
        const auto& day = r.summary["days"][0];
        EXPECT_EQ(day["bought"].size(), 3u) << r.output;
        Forget();
        EXPECT_EQ(DO::Campaign().balance, day["balance"].get<int>());
        EXPECT_LT(DO::Campaign().balance, 60000);
    }
}

// The shop as a player who saves. Kills pay nothing here, so a day earns the same 200 (100
// booked, doubled by the reward) and the shop's balance is known: with the rifle (the dearest gun
// for sale on day 7) affordable it is bought, although its row has to be scrolled to; a little
// short of it, the bot keeps the money for it and buys nothing but first aid, where it used to
// take the cheaper shotgun.
TEST_F(CampaignRunTest, TheShopBuysTheGunInReachOrSavesForIt) {
    auto unpaid = [](std::string t) {
        return std::regex_replace(t, std::regex("\"money\": [0-9]+"), "\"money\": 0");
    };
    const int rifle = ItemCost("Rifle2");
    struct Case {
        int balance;
        bool buysRifle;
    } cases[] = {{rifle - 100, true}, {rifle - 500, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE("balance " + std::to_string(k.balance));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        std::vector<std::pair<std::string, std::function<std::string(std::string)>>> edits;
        for (const char* kind : {"Walking", "Runner", "Dog", "Vomiter", "Rider", "Brute"})
            edits.push_back({std::string("Zombies/Zombie") + kind + ".json", unpaid});
        edits.push_back({"Bodies/ZombieBase.json", unpaid});
        const std::string content = EditedContent(dir_, edits);
        CampaignModel c;
        c.day = 7;
        c.balance = k.balance;
        ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        GameRun r = Play("--days 1 --seed 1", "DEADLANES_CONTENT_DIR=" + content);
        ASSERT_EQ(r.code, 0) << r.output;
        ASSERT_EQ(r.summary["result"], "finished") << r.output;
        const auto& day = r.summary["days"][0];
        ASSERT_EQ(day["income"], 200) << r.output;
        const auto& bought = day["bought"];
        const bool tookRifle = std::find(bought.begin(), bought.end(), "Rifle2") != bought.end();
        EXPECT_EQ(tookRifle, k.buysRifle) << bought.dump();
        if (!k.buysRifle)
            for (const auto& name : bought) EXPECT_EQ(name, "FirstAid") << bought.dump();
    }
}

// A gun that charges fires when the trigger is let go: the bot holds it through the charge and
// releases it, so a day with the railgun in hand ends with every wave killed.
TEST_F(CampaignRunTest, ItFiresAChargingGunByLettingGo) {
    CampaignModel c;
    c.day = 3;
    c.availableItems.push_back("Railgun");
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    GameRun r = Play("--days 1 --seed 1");
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.summary["result"], "finished") << r.output;
    const auto& day = r.summary["days"][0];
    EXPECT_EQ(day["equipped"][0], "Railgun") << r.output;
    EXPECT_GT(day["kills"].get<int>(), 0);
}

// A button that takes the click and does nothing: the bot clicks it a few times, then stops
// with a message naming it, instead of clicking for ever.
TEST_F(CampaignRunTest, AButtonThatDoesNotAnswerEndsTheRunWithItsName) {
    auto deaf = [](std::string t) {
        size_t at = t.find("\"type\": \"Button\",", t.find("\"name\": \"NewCampaign\""));
        return t.insert(at + 17, " \"interactable\": false,");
    };
    GameRun r = Play("--days 1 --seed 1",
                     "DEADLANES_CONTENT_DIR=" + EditedContent(dir_, {{"Scenes/Main.json", deaf}}));
    EXPECT_EQ(r.code, 3) << r.output;
    EXPECT_EQ(r.summary["result"], "stuck") << r.output;
    const std::string why = r.summary.value("failure", "");
    EXPECT_NE(why.find("Menu/MenuView/Buttons/NewCampaign control on the Main screen does not "
                       "answer"),
              std::string::npos)
        << why;
    EXPECT_LT(r.summary["gameSeconds"].get<double>(), 30) << r.output;
}

// The item bar covers the street's lower edge: a shot at a zombie's legs there would click a bar
// button and throw a grenade nobody chose. The bot aims at what is in the clear, so the day's
// tools owned still add up (the run stops as "broken" when they do not).
TEST_F(CampaignRunTest, ItsShotsNeverLandOnTheItemBar) {
    struct Case {
        const char* size;
        int seed;
    } cases[] = {{"--width 1024 --height 768", 3}, {"--width 2400 --height 1080", 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
        CampaignModel c;
        c.day = 16;
        c.balance = 3000;
        c.stageItems.clear();
        c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "MAC11"};
        c.availableItems.insert(c.availableItems.end(), 9, "Grenade");
        ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        GameRun r = Play(std::string(k.size) + " --days 1 --seed " + std::to_string(k.seed));
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.summary["result"], "broken") << r.summary.value("failure", "");
        EXPECT_GE(Total(r.summary["days"], "thrown")["Grenade"], 1) << r.output;
    }
}
