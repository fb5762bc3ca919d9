// A shop purchase that costs gold changes both records: the item and the gold spent go into the
// campaign, the gold balance into the player. A game killed in the middle of buying never keeps
// the one without the other.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "campaign/campaign_shop.h"
#include "data/item.h"
#include "support/screen_scene.h"

using namespace deadlanes;

namespace {

class PurchaseCrash : public deadlanes::testing::ScreenScene {};

constexpr int kGold = 1000000;

int Count(const std::vector<std::string>& items, const std::string& name) {
    return static_cast<int>(std::count(items.begin(), items.end(), name));
}

TEST_F(PurchaseCrash, KilledWhileBuyingKeepsTheItemAndItsGoldTogether) {
    Stub("CampaignPrepare");
    CampaignModel c;
    c.dayFinish = true;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
    PlayerModel p;
    p.gold = kGold;
    p.askRating = true;
    ASSERT_TRUE(SaveLoad::SaveString("Player", p.ToJson()));
    Forget();
    Open("CampaignShop");
    CampaignShop* shop = Get<CampaignShop>("Screen");
    ASSERT_NE(shop, nullptr);
    const CampaignShop::Row* row = shop->FindRow("Grenade");
    ASSERT_NE(row, nullptr);
    engine::GameObject* view = row->view.get();
    Item* grenade = row->item.get();
    const int perBuy = grenade->quantity;
    const int grenadesAtStart = Count(c.availableItems, "Grenade");
    ASSERT_GT(perBuy, 0);

    // One purchase for one gold after another, as fast as the disk takes them.
    auto buy = [&] {
        DO::Campaign().dayShoppingItems.clear();  // never the end of the visit
        shop->Choose(view, grenade, 1, true);
    };
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) buy();
    auto buyUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count() /
        10;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(
        0, static_cast<int>(std::max<long long>(3000, 4 * buyUs)));

    int killsAfterProgress = 0, purchases = 0;
    const int kKills = 120;
    for (int i = 0; i < kKills; ++i) {
        // Each round starts from the same records.
        ASSERT_TRUE(SaveLoad::SaveString("Campaign", c.ToJson()));
        ASSERT_TRUE(SaveLoad::SaveString("Player", p.ToJson()));
        DO::Reset();

        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            DO::Campaign();
            DO::Player();
            char go = 1;
            if (::write(ready[1], &go, 1) != 1) _exit(3);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline) buy();
            _exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the buyer did not start";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer ended before it was killed";

        // What the next start reads: the store completes what was cut off, then the records.
        SaveLoad::Reset();
        DO::Reset();
        CampaignModel onDisk = CampaignOnDisk();
        PlayerModel playerOnDisk = PlayerOnDisk();
        ASSERT_EQ(playerOnDisk.gold + onDisk.goldUsed, kGold) << "kill " << i;
        ASSERT_EQ(Count(onDisk.availableItems, "Grenade") - grenadesAtStart,
                  perBuy * onDisk.goldUsed)
            << "kill " << i;
        ASSERT_EQ(static_cast<int>(onDisk.dayShoppingItems.size()), onDisk.goldUsed > 0 ? 1 : 0);
        killsAfterProgress += onDisk.goldUsed > 0;
        purchases += onDisk.goldUsed;
    }
    EXPECT_GT(killsAfterProgress, kKills / 10) << "the kills must land among the purchases";
    RecordProperty("purchases", purchases);
    RecordProperty("killsAfterProgress", killsAfterProgress);
}

}  // namespace
