// A campaign day played by the bot on a fixed seed with a turret, a saw and a spike barrier in
// stock, watched frame by frame: the turret goes up armed with the gun the bot chose on its panel
// and kills; the saw cuts and the spikes slow; a turret the zombies break takes its button off
// the bar and its gun out of the owned items; the street's record agrees with the tools standing
// all day, and the next day's street is rebuilt with exactly those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "data/do.h"
#include "data/item.h"
#include "support/items_scene.h"
#include "tools/tool.h"
#include "tools/turret.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class DefencesDay : public deadlanes::testing::ItemsScene {
  protected:
    // The tools standing on the street, as "name@x,y" (to a tenth), sorted.
    std::vector<std::string> Standing() {
        std::vector<std::string> out;
        for (GameObject* root : world->Roots())
            if (Tool* t = root->activeSelf() ? root->GetComponent<Tool>() : nullptr; t && t->placed)
                out.push_back(Key(t->ItemName(), root->position().x, root->position().y));
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::vector<std::string> Recorded() {
        std::vector<std::string> out;
        for (const StageItem& s : DO::Campaign().stageItems)
            out.push_back(Key(s.name, s.pos.x, s.pos.y));
        std::sort(out.begin(), out.end());
        return out;
    }
    static std::string Key(const std::string& name, float x, float y) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s@%.1f,%.1f", name.c_str(), static_cast<double>(x),
                      static_cast<double>(y));
        return buf;
    }
    static int Owned(const std::string& name) {
        const auto& owned = DO::Campaign().availableItems;
        return static_cast<int>(std::count(owned.begin(), owned.end(), name));
    }
};

}  // namespace

TEST_F(DefencesDay, TheBotsTurretSawAndSpikesMeetTheDayAndTheNextDayRebuildsWhatStands) {
    CampaignModel& c = DO::Campaign();
    c.day = 8;
    c.primaryWeapon = "M686";
    c.secondaryWeapon = "SuperShorty";
    c.availableItems = {"M686",  "SuperShorty", "FruitKnife", "Turret",
                        "MAC11", "Minigun",     "GroundSaw",  "SpikeBarrier"};
    c.stageItems.clear();
    Open();
    Random::Seed(5);  // a day whose zombies walk into both the saw and the spikes
    DayPlayer bot;
    Ref<Turret> turret;
    std::string mounted;
    float lastShot = -1000;
    int turretShots = 0, killsWhileFiring = 0, lastKills = 0;
    float slowedSpeedRatio = 0;
    bool turretBroke = false, buttonGone = true, gunGone = true;
    std::string disagreement;
    int frames = 0;
    for (; frames < 60 * 400 && !Game()->finished; ++frames) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
        if (!turret)
            for (Turret* t : world->FindObjectsOfType<Turret>())
                if (t->tool && t->tool->placed && t->weapon) {
                    turret = t;
                    mounted = t->weapon->CatalogueName();
                }
        Turret* t = turret.get();
        if (t && t->weapon && t->weapon->lastFireAt != lastShot) {
            lastShot = t->weapon->lastFireAt;
            ++turretShots;
            if (CampaignGame::zombieKillCount > lastKills) ++killsWhileFiring;
        }
        lastKills = CampaignGame::zombieKillCount;
        if (!mounted.empty() && !t && !turretBroke) {
            turretBroke = true;
            GameObject* button = Button("Turret");
            buttonGone = !button || !button->activeSelf();
            gunGone = Owned(mounted) == 0;
        }
        for (auto& ref : Game()->zombies)
            if (Zombie* z = ref.get(); z && z->spikeCount > 0 && z->body && z->realSpeed > 0)
                slowedSpeedRatio = z->body->speed / z->realSpeed;
        if (frames % 30 == 0 && disagreement.empty() && !P()->isPlacingItem &&
            Standing() != Recorded()) {
            disagreement = "frame " + std::to_string(frames) + ":";
            for (auto& s : Standing()) disagreement += " " + s;
            disagreement += " / record:";
            for (auto& s : Recorded()) disagreement += " " + s;
        }
    }
    bot.Release();
    ASSERT_TRUE(Game() && Game()->finished) << "the day did not end in " << frames << " frames";
    ASSERT_FALSE(mounted.empty()) << "no armed turret went up";
    EXPECT_EQ(mounted, "Minigun") << "the dearest gun the panel offered (not the hands' guns)";
    EXPECT_GT(turretShots, 0);
    EXPECT_GT(killsWhileFiring, 0) << "zombies died while the turret fired";
    EXPECT_GT(bot.sawCuts(), 0) << "the saw cut";
    EXPECT_GT(bot.zombiesSlowed(), 0) << "the spikes slowed";
    EXPECT_FLOAT_EQ(slowedSpeedRatio, 0.5f) << "half their own speed inside the spikes";
    // Should the zombies break it, its button leaves the bar and its gun the owned items.
    if (turretBroke) {
        EXPECT_TRUE(buttonGone) << "its button left the bar";
        EXPECT_TRUE(gunGone) << "its gun left the owned items";
    }
    EXPECT_TRUE(disagreement.empty()) << disagreement;

    // The next day: exactly what stood at the end.
    const std::vector<std::string> standing = Standing();
    EXPECT_FALSE(standing.empty());
    EXPECT_EQ(standing, Recorded());
    world.reset();
    CampaignGame::itemCache.clear();
    Open();
    EXPECT_EQ(Standing(), standing);
    EXPECT_EQ(Recorded(), standing);
}
