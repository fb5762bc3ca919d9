// A campaign day with a hen taken along, played by the bot as the game binary plays it: the hen
// lays, the bot walks over its golden eggs, the summary counts them, and the gold they gave is in
// the player's file as the summary has it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/save_load.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/run_command.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

using HenDay = FreshDataFolder;

}  // namespace

TEST_F(HenDay, TheBotPicksUpTheHensGoldenEggsAndTheFileHasTheirGold) {
    CampaignModel c;
    c.day = 9;
    c.balance = 0;
    c.pet = "Chicken";
    c.availableItems.push_back("Chicken");
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    const std::string summary = dir_ + "/summary.json";
    CommandRun ran = RunCommand(std::string(DEADLANES_BINARY) +
                                " --headless --autoplay --days 1 --seed 3 --data-dir " + dir_ +
                                " --summary " + summary + " 2>&1");
    ASSERT_EQ(ran.code, 0) << ran.output;
    std::ifstream in(summary);
    nlohmann::json s = in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    ASSERT_TRUE(s.is_object()) << ran.output;
    ASSERT_EQ(s["result"], "finished") << ran.output;
    const auto& day = s["days"][0];
    EXPECT_EQ(day["equipped"][4], "Chicken");
    const int eggs = day["goldenEggs"].get<int>();
    EXPECT_GE(eggs, 1) << ran.output;
    Forget();
    EXPECT_EQ(DO::Player().gold, day["gold"].get<int>()) << "the file has the summary's gold";
    EXPECT_EQ(DO::Player().gold % eggs, 0) << "the eggs' gold, from none";
}
