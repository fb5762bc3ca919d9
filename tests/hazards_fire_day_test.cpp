// A campaign day the bot plays with the flamethrower in hand and petrol bottles in stock, watched
// frame by frame: each zombie that catches fire is put down to what lit it (a bottle's patch under
// it, or the stream's flames); a bottle thrown at a group sets three or more of them alight, the
// stream lights a line of them, they die burning, and the day's count of the burned agrees.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "data/do.h"
#include "engine/core/random.h"
#include "hazards/burning_area.h"
#include "hazards/explosion.h"
#include "support/items_scene.h"

using namespace engine;
using namespace deadlanes;

namespace {

using FireDay = deadlanes::testing::ItemsScene;

TEST_F(FireDay, ABottleSetsAGroupAlightTheStreamALineAndTheyDieBurning) {
    CampaignModel& c = DO::Campaign();
    c.day = 10;
    c.primaryWeapon = "Flamethrower";
    c.secondaryWeapon = "MAC11";
    c.availableItems = {"Flamethrower", "MAC11", "FruitKnife", "Molotov", "Molotov", "Molotov"};
    c.stageItems.clear();
    Open();
    // A day the bot wins: on the scene's own seed the crowd drives it to the street's end.
    Random::Seed(12);
    DayPlayer bot;
    std::map<const void*, Ref<Zombie>> lit;  // every zombie seen burning
    std::map<const void*, int> byPatch;      // patch -> zombies it lit
    std::set<const void*> byFlame;           // zombies the stream lit
    std::set<const void*> wasAlight;
    int frames = 0;
    for (; frames < 60 * 300 && !Game()->finished; ++frames) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
        for (auto& ref : Game()->zombies) {
            Zombie* z = ref.get();
            if (!z || !z->isBurning || wasAlight.count(z)) continue;
            wasAlight.insert(z);
            lit.emplace(z, ref);
            const Vec3 at = z->gameObject()->position();
            const void* patch = nullptr;
            for (BurningArea* a : world->FindObjectsOfType<BurningArea>()) {
                if (a->gameObject()->GetComponentInParent<Explosion>()) continue;  // a mine's
                const Vec3 p = a->gameObject()->position();
                if (std::fabs(p.x - at.x) < 1.6f && std::fabs(p.y - at.y) < 0.7f) patch = a;
            }
            if (patch)
                ++byPatch[patch];
            else
                byFlame.insert(z);
        }
    }
    bot.Release();
    ASSERT_TRUE(Game() && Game()->finished) << "the day did not end in " << frames << " frames";
    EXPECT_GT(bot.thrown().count("Molotov"), 0u);
    int biggestGroup = 0;
    for (auto& [patch, n] : byPatch) biggestGroup = std::max(biggestGroup, n);
    EXPECT_GE(biggestGroup, 3) << "a bottle at a group sets three or more alight";
    EXPECT_GE(byFlame.size(), 3u) << "the stream lights a line";
    // A corpse is cleared off the street after a while: gone, it had died.
    int diedBurning = 0;
    for (auto& [key, ref] : lit)
        if (Zombie* z = ref.get(); !z || !z->body || z->body->isDead) ++diedBurning;
    EXPECT_EQ(diedBurning, static_cast<int>(lit.size())) << "every zombie set alight died";
    // The bot also counts those that caught fire in the frame they died, which the watch above
    // never saw alight.
    EXPECT_GE(bot.burned(), diedBurning) << "the day's count of the burned";
    EXPECT_LE(bot.burned(), CampaignGame::zombieKillCount);
}

}  // namespace
