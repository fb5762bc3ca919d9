// The bot's whole-campaign run, as the game binary does it from an empty data folder: it names
// the player, plays five days through every screen (the bot itself checks the saved records
// against what the screens showed after each day) and leaves records that agree with its summary;
// started again, it continues the campaign where the first run stopped.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/fresh_data_folder.h"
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
    GameRun Play(const std::string& args) {
        const std::string summary = dir_ + "/summary.json";
        std::remove(summary.c_str());
        std::string cmd = std::string(DEADLANES_BINARY) + " --headless --autoplay --data-dir " +
                          dir_ + " --summary " + summary + " " + args + " 2>&1";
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
