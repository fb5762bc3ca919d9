// A game killed in the middle of saving never leaves a damaged record behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "data/do.h"
#include "data/save_load.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using namespace deadlanes;

namespace {

// The child: saves campaign n, then player n, for n = 1, 2, ... until it is killed. It tells
// the parent through `ready` when it starts, so the kill falls among the saves however slow the
// start of a process is.
[[noreturn]] void SaveForever(int ready) {
    CampaignModel campaign = *CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"));
    PlayerModel player = *PlayerModel::FromJson(*SaveLoad::LoadString("Player"));
    char go = 1;
    if (::write(ready, &go, 1) != 1) _exit(3);
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);  // never outlive the test
    for (int n = campaign.day + 1; std::chrono::steady_clock::now() < deadline; ++n) {
        campaign.day = n;
        campaign.killCount = 3 * n;
        campaign.playerName =
            std::string(static_cast<size_t>(n % 97), 'z');  // the file length varies
        SaveLoad::SaveString("Campaign", campaign.ToJson());
        player.gold = n;
        player.reachedDay = 3 * n;
        SaveLoad::SaveString("Player", player.ToJson());
    }
    _exit(0);
}

TEST(SaveCrashTest, KilledWhileSavingLeavesTheOldOrTheNewRecord) {
    std::string tmpl = (fs::temp_directory_path() / "deadlanes-crash-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    engine::SetDataFolderOverride(dir);
    engine::Settings::Reset();
    SaveLoad::Reset();
    DO::Reset();
    DO::Campaign().day = 0;
    DO::Campaign().killCount = 0;
    DO::Player().gold = 0;
    DO::Player().reachedDay = 0;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));
    ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Kill within a few save pairs' time, measured here: on a slow or loaded machine (sanitizers,
    // two cores, slow fsync) a fixed window would cut every save off before it completes.
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        SaveLoad::SaveString("Campaign", DO::Campaign().ToJson());
        SaveLoad::SaveString("Player", DO::Player().ToJson());
    }
    auto pairUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count() /
        10;
    std::uniform_int_distribution<int> delayUs(
        0, static_cast<int>(std::max<long long>(4000, 4 * pairUs)));

    int lastDay = 0, lastGold = 0, killsAfterProgress = 0;
    const int kKills = 250;
    for (int i = 0; i < kKills; ++i) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) SaveForever(pipeFds[1]);
        ::close(pipeFds[1]);
        char go = 0;
        ASSERT_EQ(::read(pipeFds[0], &go, 1), 1) << "the saver did not start";
        ::close(pipeFds[0]);
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended before it was killed";

        // Both records open, each is whole, neither goes back, and the player is never ahead.
        std::optional<CampaignModel> campaign;
        std::optional<PlayerModel> player;
        ASSERT_NO_THROW(campaign =
                            CampaignModel::FromJson(SaveLoad::LoadString("Campaign").value_or("")))
            << "kill " << i;
        ASSERT_NO_THROW(player = PlayerModel::FromJson(SaveLoad::LoadString("Player").value_or("")))
            << "kill " << i;
        ASSERT_TRUE(campaign && player) << "kill " << i;
        ASSERT_EQ(campaign->killCount, 3 * campaign->day) << "kill " << i;
        ASSERT_EQ(campaign->playerName, std::string(static_cast<size_t>(campaign->day % 97), 'z'))
            << "kill " << i;
        ASSERT_EQ(player->reachedDay, 3 * player->gold) << "kill " << i;
        ASSERT_GE(campaign->day, lastDay) << "kill " << i;
        ASSERT_GE(player->gold, lastGold) << "kill " << i;
        // Player n is saved only after campaign n is on disk.
        ASSERT_LE(player->gold, campaign->day) << "kill " << i;
        if (campaign->day > lastDay) ++killsAfterProgress;
        lastGold = player->gold;
        lastDay = campaign->day;
    }
    // The kills must land among the saves, not before the first one.
    EXPECT_GT(killsAfterProgress, kKills / 10);
    RecordProperty("saves", lastDay);
    RecordProperty("killsAfterProgress", killsAfterProgress);
    int leftovers = 0;  // temporary files of writes that were cut off
    for (const auto& e : fs::directory_iterator(dir))
        leftovers += e.path().filename().string().find(".tmp") != std::string::npos;
    RecordProperty("cutOffWrites", leftovers);

    DO::Reset();
    SaveLoad::Reset();
    engine::SetDataFolderOverride("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
