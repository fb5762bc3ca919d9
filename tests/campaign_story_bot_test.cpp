// The bot through the opening story from an empty data folder, as a new player goes: the menu,
// a new campaign, the whole story (each line read and continued, the first zombie shot, the bus,
// the strike), the scene loaded again and day 1 played to its finish; on a seed that skips, the
// skip button instead. The records afterwards hold what the story's rules say.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/save_load.h"
#include "support/fresh_data_folder.h"
#include "support/run_command.h"

using namespace deadlanes;

namespace {

class StoryBotRun : public deadlanes::testing::FreshDataFolder {
  protected:
    nlohmann::json Play(int seed, std::string& output) {
        const std::string summary = dir_ + "/summary.json";
        std::remove(summary.c_str());
        auto ran = deadlanes::testing::RunCommand(
            std::string(DEADLANES_BINARY) + " --headless --autoplay --days 1 --seed " +
            std::to_string(seed) + " --data-dir " + dir_ + " --summary " + summary + " 2>&1");
        output = ran.output;
        EXPECT_EQ(ran.code, 0) << ran.output;
        std::ifstream in(summary);
        return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
    }
};

}  // namespace

TEST_F(StoryBotRun, ANewCampaignPlaysOrSkipsTheStoryThenDayOne) {
    struct Case {
        int seed;
        const char* story;
    };
    for (Case c : {Case{1, "played"}, Case{2, "skipped"}}) {
        SCOPED_TRACE(c.seed);
        std::string output;
        nlohmann::json s = Play(c.seed, output);
        ASSERT_TRUE(s.is_object()) << output;
        EXPECT_EQ(s["result"], "finished") << output;
        ASSERT_EQ(s["days"].size(), 1u) << "the story is no day of its own";
        const auto& day = s["days"][0];
        EXPECT_EQ(day["day"], 1);
        EXPECT_EQ(day["story"], c.story);
        EXPECT_EQ(day["result"], "finished");
        EXPECT_EQ(day["healthStart"], 100) << "day 1 starts at full health";
        // The day's game time is the day's, not the story's.
        EXPECT_LT(day["dayGameSeconds"].get<double>(),
                  s["gameSeconds"].get<double>() - (c.story == std::string("played") ? 40 : 1));
        Forget();
        auto text = SaveLoad::LoadString(DO::kCampaignRecord);
        ASSERT_TRUE(text.has_value());
        auto record = CampaignModel::FromJson(*text);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->storyDone, 1);
        EXPECT_EQ(record->day, 2);
        EXPECT_EQ(record->killCount, day["kills"].get<int>()) << "the story's kills are not booked";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Forget();
    }
}
