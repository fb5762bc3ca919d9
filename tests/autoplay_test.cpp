// The bot plays whole days in the real game, as a separate process on the real content, and what
// it leaves in the data folder is checked with the OpenSSL tool, the reference reader of the
// save format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/config.h"
#include "data/do.h"
#include "data/save_load.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/run_command.h"

namespace fs = std::filesystem;
using deadlanes::CampaignModel;
using deadlanes::DO;
using deadlanes::SaveLoad;
using Json = nlohmann::ordered_json;

namespace {

// Runs the game binary headless with its bot and judges it by its exit code, its output, the
// summary it writes and the save files it leaves. Play gathers the first three into one BotRun,
// and OpenWithTool reads a save through openssl, so the game's own reader is not its only judge.
// The test and the game share nothing but the fixture's data folder: a prepared campaign must be
// saved there before Play, and records held in memory must be forgotten before the results are
// read back.
struct BotRun {
    int code = -1;
    std::string output;
    Json summary;
};

class Autoplay : public deadlanes::testing::FreshDataFolder {
  protected:
    BotRun Play(const std::string& args, const std::string& env = "") {
        std::string summaryFile = dir_ + "/summary.json";
        std::remove(summaryFile.c_str());
        std::string cmd = env + " " + std::string(DEADLANES_BINARY) +
                          " --headless --autoplay --data-dir '" + dir_ + "' --summary '" +
                          summaryFile + "' " + args + " 2>&1";
        BotRun run;
        deadlanes::testing::CommandRun ran = deadlanes::testing::RunCommand(cmd);
        run.code = ran.code;
        run.output = ran.output;
        std::ifstream in(summaryFile);
        if (in) run.summary = Json::parse(in, nullptr, false);
        return run;
    }
    // The save file deciphered by `openssl enc`, or "" when the tool failed.
    std::string OpenWithTool(const std::string& record) {
        ::setenv("DEADLANES_TEST_PASS", deadlanes::Config::encryptionKey().c_str(), 1);
        std::string out = dir_ + "/" + record + ".json";
        std::string cmd =
            "openssl enc -d -aes-256-cbc -md md5 -a -A -pass env:DEADLANES_TEST_PASS -in '" + dir_ +
            "/" + record + ".data' -out '" + out + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return "";
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> DeclarationOrder() {
        std::vector<std::string> names;
        auto visit = [&names](const char* name, auto&) { names.push_back(name); };
        CampaignModel record;
        CampaignModel::Fields(record, visit);
        return names;
    }
};

}  // namespace

TEST_F(Autoplay, DayOneIsPlayedToItsFinishAndBookedInTheRecord) {
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool";
    for (int seed : {1, 3, 7, 42}) {
        fs::remove(dir_ + "/Campaign.data");
        fs::remove(dir_ + "/Player.data");
        BotRun run = Play("--scene CampaignGame --seed " + std::to_string(seed));
        ASSERT_EQ(run.code, 0) << run.output;
        ASSERT_TRUE(run.summary.is_object()) << run.output;
        const Json& s = run.summary;
        EXPECT_EQ(s["result"], "finished") << run.output;
        EXPECT_EQ(s["day"], 1);
        EXPECT_EQ(s["waves"], 3);
        int byKind = 0;
        for (auto& [kind, n] : s["killsByKind"].items()) byKind += n.get<int>();
        EXPECT_EQ(byKind, s["kills"].get<int>()) << s.dump();
        EXPECT_NE(run.output.find("wave"), std::string::npos) << "no progress line";

        std::string clear = OpenWithTool("Campaign");
        ASSERT_FALSE(clear.empty()) << "the campaign file does not open with the openssl tool";
        Json record = Json::parse(clear, nullptr, false);
        ASSERT_TRUE(record.is_object()) << clear;
        std::vector<std::string> order;
        for (auto& [key, value] : record.items()) order.push_back(key);
        EXPECT_EQ(order, DeclarationOrder());
        EXPECT_TRUE(record["dayFinish"].get<bool>());
        EXPECT_FALSE(record["dayShoppingFinish"].get<bool>());
        EXPECT_EQ(record["killCount"], s["kills"]);
        EXPECT_EQ(record["dayIncome"], s["income"]);
        EXPECT_EQ(record["totalIncome"], s["income"]);
        EXPECT_EQ(record["balance"].get<int>(), 1200 + s["income"].get<int>());
        // Income: a quarter off the bounties (day 1 sends walkers only, $8 each), plus 100.
        EXPECT_EQ(s["income"].get<int>(), (s["kills"].get<int>() * 8) * 3 / 4 + 100);
        EXPECT_GT(record["playTime"].get<double>(), 1.0);
        EXPECT_LE(record["playTime"].get<double>(), s["gameSeconds"].get<double>() + 0.01);
        EXPECT_FALSE(OpenWithTool("Player").empty());
    }
}

TEST_F(Autoplay, WithHealthForcedLowTheDayEndsInGameOverAndTheCampaignIsReset) {
    CampaignModel& c = DO::Campaign();
    c.day = 25;
    c.playerHealth = 1;
    c.killCount = 300;
    // With one health point the first touch ends the day; whether the bot is touched at all
    // depends on how the seed's day plays, so the first seed that touches it is taken.
    BotRun run;
    for (int seed = 1; seed <= 8; ++seed) {
        ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        run = Play("--scene CampaignGame --seed " + std::to_string(seed));
        ASSERT_EQ(run.code, 0) << run.output;
        if (run.summary["result"] == "gameover") break;
    }
    EXPECT_EQ(run.summary["result"], "gameover") << run.output;
    EXPECT_EQ(run.summary["day"], 25);
    EXPECT_EQ(run.summary["health"], 0);
    // No extra life: the campaign is lost, its file deleted; the player keeps the day reached.
    EXPECT_FALSE(fs::exists(dir_ + "/Campaign.data"));
    Forget();
    EXPECT_EQ(DO::Campaign().day, 1);
    EXPECT_EQ(DO::Player().reachedDay, 25);
}

TEST_F(Autoplay, ThePlaygroundRunsForTheGivenSeconds) {
    BotRun run = Play("--scene PlaygroundGame --seconds 20 --seed 2");
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.summary["result"], "running");
    EXPECT_GE(run.summary["waves"].get<int>(), 2) << run.output;
    EXPECT_GT(run.summary["kills"].get<int>(), 0) << run.output;
    // The run's seconds go on while the bot is in the settings panel, where the game stands
    // still for a few of them.
    EXPECT_LE(run.summary["gameSeconds"].get<double>(), 20.1);
    EXPECT_GT(run.summary["gameSeconds"].get<double>(), 15);
}

TEST_F(Autoplay, ASceneWithoutAGameIsAFailure) {
    BotRun run = Play("--scene RenderDemo");
    EXPECT_NE(run.code, 0) << run.output;
    // The message is checked as well, since a crash would also give a non-zero code.
    EXPECT_NE(run.output.find("no game controller"), std::string::npos) << run.output;
}

// With tools and thrown items in the record the day's play uses them: a tool set down on the
// street (its unit leaves the record and a stage item joins it) and a grenade thrown.
TEST_F(Autoplay, TheDaySetsToolsDownAndThrowsItemsAndTheRecordKeepsThem) {
    CampaignModel c;
    c.day = 4;
    c.stageItems.clear();
    c.availableItems = {"M686",      "SuperShorty",  "FruitKnife", "SurvivorSuit",
                        "Roadblock", "SpikeBarrier", "Grenade",    "Grenade"};
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    BotRun run = Play("--scene CampaignGame --seed 6");
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_EQ(run.summary["result"], "finished") << run.output;
    const Json& placed = run.summary["placed"];
    const Json& thrown = run.summary["thrown"];
    EXPECT_GE(placed.value("Roadblock", 0) + placed.value("SpikeBarrier", 0), 2) << placed.dump();
    EXPECT_GE(thrown.value("Grenade", 0), 1) << thrown.dump();

    Forget();
    const CampaignModel& after = DO::Campaign();
    auto owned = [&after](const char* name) {
        return std::count(after.availableItems.begin(), after.availableItems.end(), name);
    };
    EXPECT_EQ(owned("Roadblock"), 1 - placed.value("Roadblock", 0));
    EXPECT_EQ(owned("SpikeBarrier"), 1 - placed.value("SpikeBarrier", 0));
    EXPECT_EQ(owned("Grenade"), 2 - thrown.value("Grenade", 0));
    // Each tool set down is on the record's street unless the zombies broke it.
    EXPECT_LE(after.stageItems.size(),
              static_cast<size_t>(placed.value("Roadblock", 0) + placed.value("SpikeBarrier", 0)));
    EXPECT_FALSE(after.stageItems.empty()) << "no tool set down stands on the street";
}

// A wave that cannot end (zombies that neither die nor come on) is given up on after 60 game
// seconds, with what is left on the street.
TEST_F(Autoplay, AStalledWaveEndsTheRunWithWhatIsLeftOnTheStreet) {
    namespace fs = std::filesystem;
    const std::string content = dir_ + "/content";
    fs::copy(deadlanes::testing::kContentFolder, content, fs::copy_options::recursive);
    for (const fs::directory_entry& e : fs::directory_iterator(content + "/Zombies")) {
        std::ifstream in(e.path());
        std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        text = std::regex_replace(text, std::regex("\"health\": [0-9.]+"), "\"health\": 1000000");
        text = std::regex_replace(text, std::regex("\"speed\": [0-9.]+"), "\"speed\": 0.01");
        std::ofstream(e.path(), std::ios::trunc) << text;
    }
    BotRun run = Play("--scene CampaignGame --seed 2", "DEADLANES_CONTENT_DIR='" + content + "'");
    EXPECT_EQ(run.code, 4) << run.output;
    const std::string why = run.summary.value("failure", "");
    EXPECT_NE(why.find("stuck: no kill and no wave change for 60 game seconds"), std::string::npos)
        << run.output;
    EXPECT_NE(why.find("left on the street: Zombie"), std::string::npos) << why;
    EXPECT_NE(why.find(" at ("), std::string::npos) << why;
    EXPECT_LT(run.summary["gameSeconds"].get<double>(), 90);
}

// The saw and the spikes go up the street on the lane the zombies come along, and the bot holds
// its fire until they walk into them; with the wrench in the melee holder, once the bar is empty
// a tool goes back into it and out onto the street again.
TEST_F(Autoplay, TrapsGoWhereTheZombiesComeAndTheWrenchTakesOneBack) {
    CampaignModel c;
    c.day = 7;
    c.stageItems.clear();
    c.meleeWeapon = "Wrench";
    c.availableItems = {"M686",         "SuperShorty", "Wrench",
                        "SurvivorSuit", "GroundSaw",   "SpikeBarrier"};
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    BotRun run = Play("--scene CampaignGame --seed 3");
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_EQ(run.summary["result"], "finished") << run.output;
    const Json& placed = run.summary["placed"];
    EXPECT_GE(placed.value("GroundSaw", 0), 1) << placed.dump();
    EXPECT_GE(placed.value("SpikeBarrier", 0), 1) << placed.dump();
    // The zombies met them: cut by the saw or slowed in the spikes.
    EXPECT_GT(run.summary.value("sawCuts", 0) + run.summary.value("slowedZombies", 0), 0)
        << run.summary.dump();
    const Json& recycled = run.summary["recycled"];
    EXPECT_GE(recycled.value("count", 0) + recycled.value("failures", 0), 1) << recycled.dump();
    // What came back was set down again: more set down than the two units owned.
    EXPECT_EQ(placed.value("GroundSaw", 0) + placed.value("SpikeBarrier", 0),
              2 + recycled.value("count", 0))
        << run.summary.dump();
}
