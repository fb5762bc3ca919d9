// The bot in the real playground, as a separate process: it sets the panel up by keys and
// clicks, the waves bring the chosen kinds in shares near their weights and never a kind not won
// yet, the setup and the placed tools come back when the scene starts again, and clearing the
// street empties it and the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "data/do.h"
#include "data/save_load.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/run_command.h"

using deadlanes::DO;
using deadlanes::PlaygroundModel;
using deadlanes::SaveLoad;
using Json = nlohmann::ordered_json;

namespace {

class PlaygroundBot : public deadlanes::testing::FreshDataFolder {
  protected:
    struct Run {
        int code = -1;
        std::string output;
        Json summary;
    };
    Run Play(const std::string& args, const std::string& plan) {
        std::string summaryFile = dir_ + "/summary.json";
        std::remove(summaryFile.c_str());
        std::string cmd = "DEADLANES_BOT_PLAYGROUND='" + plan + "' " +
                          std::string(DEADLANES_BINARY) +
                          " --headless --autoplay --scene PlaygroundGame --data-dir '" + dir_ +
                          "' --summary '" + summaryFile + "' " + args + " 2>&1";
        Run run;
        deadlanes::testing::CommandRun ran = deadlanes::testing::RunCommand(cmd);
        run.code = ran.code;
        run.output = ran.output;
        std::ifstream in(summaryFile);
        if (in) run.summary = Json::parse(in, nullptr, false);
        return run;
    }
    static PlaygroundModel Stored() {
        SaveLoad::Reset();
        auto text = SaveLoad::LoadString(DO::kPlaygroundRecord);
        return text ? PlaygroundModel::FromJson(*text).value_or(PlaygroundModel{})
                    : PlaygroundModel{};
    }
    // A player who has reached day 4: the walker, the runner and the dog are won, the vomiter,
    // the rider and the brute are not. Two tools stand on the playground's street.
    void SetUpRecords() {
        DO::Player().reachedDay = 4;
        ASSERT_TRUE(SaveLoad::SaveString(DO::kPlayerRecord, DO::Player().ToJson()));
        PlaygroundModel p;
        p.stageItems = {{"Roadblock", {4, -1.434f}, ""}, {"SpikeBarrier", {7, -1.434f}, ""}};
        ASSERT_TRUE(SaveLoad::SaveString(DO::kPlaygroundRecord, p.ToJson()));
        DO::Reset();
    }
};

}  // namespace

TEST_F(PlaygroundBot, TheMixComesInItsSharesAndTheSetupComesBackAfterARestart) {
    SetUpRecords();
    Run run = Play("--seconds 240 --seed 4", "restartAt=20,clearAt=1e9");
    ASSERT_EQ(run.code, 0) << run.output;
    const Json& pg = run.summary["playground"];
    ASSERT_TRUE(pg.is_object()) << run.summary.dump();
    // What the bot set through the panel is in force.
    const Json& s = pg["settings"];
    EXPECT_EQ(s["totalZombiePreWave"], 30);
    EXPECT_EQ(s["zombieDistance"], 6);
    EXPECT_EQ(s["waveInterval"], 4);
    EXPECT_TRUE(s["unlimitedAmmo"].get<bool>());
    EXPECT_NEAR(s["playerSpeed"].get<double>(), 3.5, 0.15);
    EXPECT_EQ(s["zombiesWeight"],
              Json::array({"ZombieWalking,1", "ZombieRunner,2", "ZombieDog,3", "ZombieVomiter,0",
                           "ZombieRider,0", "ZombieBrute,0"}));
    EXPECT_NE(s["primaryWeapon"], "MAC11") << "the primary was changed";
    EXPECT_NE(s["suit"], "MercenarySuit") << "the suit was changed";
    EXPECT_GT(pg["speedAfter"].get<double>(), pg["speedBefore"].get<double>())
        << "the speed changed at once";
    EXPECT_EQ(pg["inHandAfter"], s["primaryWeapon"]) << "the new primary is in hand at once";
    EXPECT_EQ(pg["restarts"], 1);
    EXPECT_EQ(pg["clears"], 0);

    // Only the kinds won, and from the restart on (which puts the new mix in force) the
    // chosen ones in shares near 1 : 2 : 3.
    for (auto& [kind, n] : pg["killsByKind"].items())
        EXPECT_TRUE(kind == "ZombieWalking" || kind == "ZombieRunner" || kind == "ZombieDog")
            << kind << " is not won yet";
    const Json& kills = pg["killsByKindSinceRestart"];
    int total = 0;
    for (auto& [kind, n] : kills.items()) {
        EXPECT_TRUE(kind == "ZombieWalking" || kind == "ZombieRunner" || kind == "ZombieDog")
            << kind << " was not chosen or not won yet";
        total += n.get<int>();
    }
    ASSERT_GE(total, 300) << kills.dump();
    const std::pair<const char*, double> want[] = {
        {"ZombieWalking", 1 / 6.0}, {"ZombieRunner", 2 / 6.0}, {"ZombieDog", 3 / 6.0}};
    for (auto& [kind, share] : want)
        EXPECT_NEAR(kills.value(kind, 0) / static_cast<double>(total), share, 0.10)
            << kind << " in " << kills.dump();

    // The file holds the same; the next start of the scene comes back with it and with the
    // placed tools, also those the zombies broke.
    PlaygroundModel stored = Stored();
    EXPECT_EQ(stored.totalZombiePreWave, 30);
    EXPECT_EQ(stored.zombiesWeight.size(), 6u);
    EXPECT_EQ(stored.stageItems.size(), 2u);
    Run again = Play("--seconds 0.5", "restartAt=1e9,clearAt=1e9");
    ASSERT_EQ(again.code, 0) << again.output;
    const Json& back = again.summary["playground"];
    EXPECT_EQ(back["settings"], s);
    EXPECT_EQ(back["toolsOnStreet"], 2);
}

TEST_F(PlaygroundBot, ClearingTheMapEmptiesTheStreetAndTheFile) {
    SetUpRecords();
    Run run = Play("--seconds 30 --seed 5", "restartAt=10,clearAt=20");
    ASSERT_EQ(run.code, 0) << run.output;
    const Json& pg = run.summary["playground"];
    EXPECT_EQ(pg["restarts"], 1);
    EXPECT_EQ(pg["clears"], 1);
    EXPECT_EQ(pg["toolsOnStreet"], 0);
    EXPECT_EQ(pg["settings"]["stageItems"], 0);
    EXPECT_TRUE(Stored().stageItems.empty());
    EXPECT_EQ(Stored().totalZombiePreWave, 30) << "the rest of the setup stays";
}
