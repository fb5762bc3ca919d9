// A campaign day with each companion, played by the bot as the game binary does it: the
// companion comes into the day, its button switches it off and on, and it does its work on the
// zombies walking in on random lanes (the dog's knock-downs, the tiger's and the bear's
// maulings, the bear's charges). The day ends normally and the bot's own check of the records
// against the screens passes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/save_load.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/run_command.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

class CompanionDay : public FreshDataFolder {
  protected:
    nlohmann::json PlayDay(const std::string& pet, int seed, std::string& output,
                           const std::vector<std::string>& more = {}) {
        CampaignModel c;
        c.day = 8;
        c.balance = 0;
        c.pet = pet;
        if (!pet.empty()) c.availableItems.push_back(pet);
        for (const std::string& item : more) c.availableItems.push_back(item);
        EXPECT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        const std::string summary = dir_ + "/summary.json";
        CommandRun ran = RunCommand(
            std::string(DEADLANES_BINARY) + " --headless --autoplay --days 1 --seed " +
            std::to_string(seed) + " --data-dir " + dir_ + " --summary " + summary + " 2>&1");
        output = ran.output;
        EXPECT_EQ(ran.code, 0) << output;
        std::ifstream in(summary);
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
};

}  // namespace

TEST_F(CompanionDay, EachCompanionComesAlongIsSwitchedOffAndOnAndDoesItsWork) {
    struct Case {
        const char* pet;
        const char* figure;  // what it must have done at least once
    } cases[] = {
        {"Dog", "knockdowns"}, {"Tiger", "maulings"}, {"Bear", "maulings"}, {"Bear", "bowled"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pet) + " " + c.figure);
        std::string output;
        nlohmann::json s = PlayDay(c.pet, 5, output);
        ASSERT_TRUE(s.is_object()) << output;
        ASSERT_EQ(s["result"], "finished") << output;
        const auto& day = s["days"][0];
        EXPECT_EQ(day["result"], "finished");
        EXPECT_EQ(day["companion"], c.pet);
        EXPECT_EQ(day["companionSwitches"], 2) << "off, then on again";
        EXPECT_GE(day[c.figure].get<int>(), 1) << output;
        EXPECT_EQ(day["equipped"][4], c.pet);
        Forget();
        EXPECT_EQ(DO::Campaign().day, 9);
        EXPECT_EQ(DO::Campaign().pet, c.pet) << "it stays the chosen companion";
    }
}

TEST_F(CompanionDay, ADayWithoutACompanionSaysSo) {
    std::string output;
    nlohmann::json s = PlayDay("", 5, output);
    ASSERT_TRUE(s.is_object()) << output;
    EXPECT_EQ(s["days"][0]["companion"], "");
    EXPECT_EQ(s["days"][0]["companionSwitches"], 0);
}

TEST_F(CompanionDay, TheTigerGoesToTheMilkTheBotSetsDownAndMaulsThere) {
    std::string output;
    nlohmann::json s = PlayDay("Tiger", 5, output, {"Milk"});
    ASSERT_TRUE(s.is_object()) << output;
    const auto& day = s["days"][0];
    EXPECT_EQ(day["result"], "finished") << output;
    EXPECT_EQ(day["placed"]["Milk"], 1) << output;
    EXPECT_GE(day["maulings"].get<int>(), 1) << output;
}
