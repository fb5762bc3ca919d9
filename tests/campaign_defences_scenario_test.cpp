// Two late campaign days played by the bot on fixed seeds, with a turret, a saw, spike barriers
// and roadblocks in stock and only a pistol in the hands, watched frame by frame. Day 35: the
// turret goes up armed with the gun the bot chose on its panel and kills; the saw cuts and the
// spikes slow. Day 36: the street comes back as it stood; the turret fires long enough into the
// crowd to overheat, rests barrel-down for the gun's damage in seconds without a shot, fires
// again, and the zombies gnaw it until it breaks, which takes its button off the bar and its gun
// out of the owned items. The street's record agrees with the tools standing all along, and each
// next day's street is rebuilt with exactly what stood at the end of the day before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// What one day showed.
struct DayWatch {
    bool ended = false, playerDied = false;
    std::string mounted;  // the gun on the day's turret
    int turretShots = 0, killsWhileFiring = 0;
    float hottest = 0;
    int rests = 0;
    float restFrom = 0, restUntil = 0, restHeat = 0;
    bool shotDuringRest = false, firedAfterRest = false;
    float turretHealthLowest = 1e9f;
    bool turretBroke = false, buttonGone = false, gunGone = false;
    float slowedSpeedRatio = 0;
    int sawCuts = 0, slowed = 0;
    std::string disagreement;
};

class DefencesDays : public deadlanes::testing::ItemsScene {
  protected:
    // The tools standing on the street, as "name@x,y" (to a tenth), sorted. A tool broken in
    // the last tenth of a second, still showing its break, has left the record and is not counted.
    std::vector<std::string> Standing() {
        std::vector<std::string> out;
        for (GameObject* root : world->Roots())
            if (Tool* t = root->activeSelf() ? root->GetComponent<Tool>() : nullptr;
                t && t->placed && !(t->damageable && t->health <= 0))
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

    // The bot plays the open day to its end (or the player's death) on `seed`.
    DayWatch Play(unsigned seed) {
        DayWatch w;
        Random::Seed(seed);
        DayPlayer bot;
        Ref<Turret> turret;
        bool hadTurret = false;
        float lastShot = -1000;
        int lastKills = 0;
        for (int frame = 0; frame < 60 * 400; ++frame) {
            bot.Step(*world);
            world->Frame(1 / 60.0f);
            if (!Game() || Game()->finished || P()->isDead) break;
            if (!turret)
                for (Turret* t : world->FindObjectsOfType<Turret>())
                    if (t->tool && t->tool->placed && t->weapon && !hadTurret) {
                        turret = t;
                        hadTurret = true;
                        w.mounted = t->weapon->CatalogueName();
                    }
            Turret* t = turret.get();
            const float now = Time::time();
            if (t) {
                w.hottest = std::max(w.hottest, t->overheat);
                w.turretHealthLowest = std::min(w.turretHealthLowest, t->tool->health);
                if (t->restUntil > now && t->restUntil != w.restUntil) {
                    ++w.rests;
                    w.restFrom = now;
                    w.restUntil = t->restUntil;
                    w.restHeat = t->overheat;
                }
                if (t->weapon && t->weapon->lastFireAt != lastShot) {
                    lastShot = t->weapon->lastFireAt;
                    ++w.turretShots;
                    if (CampaignGame::zombieKillCount > lastKills) ++w.killsWhileFiring;
                    if (w.rests > 0 && lastShot > w.restFrom + 0.05f && lastShot < w.restUntil)
                        w.shotDuringRest = true;
                    if (w.rests > 0 && lastShot >= w.restUntil) w.firedAfterRest = true;
                }
            }
            lastKills = CampaignGame::zombieKillCount;
            if (hadTurret && !t && !w.turretBroke) {
                w.turretBroke = true;
                GameObject* button = Button("Turret");
                w.buttonGone = !button || !button->activeSelf();
                w.gunGone = Owned(w.mounted) == 0;
            }
            // (A zombie that falls to crawling takes its crawl as its own speed; the dogs are
            // watched by their own tests.)
            for (auto& ref : Game()->zombies)
                if (Zombie* z = ref.get(); z && z->spikeCount > 0 && z->body && z->realSpeed > 0 &&
                                           z->isStandable && !z->isDog)
                    w.slowedSpeedRatio = z->body->speed / z->realSpeed;
            if (frame % 30 == 0 && w.disagreement.empty() && !P()->isPlacingItem &&
                Standing() != Recorded()) {
                w.disagreement = "frame " + std::to_string(frame) + ":";
                for (auto& s : Standing()) w.disagreement += " " + s;
                w.disagreement += " / record:";
                for (auto& s : Recorded()) w.disagreement += " " + s;
            }
        }
        bot.Release();
        w.ended = Game() && Game()->finished;
        w.playerDied = P() && P()->isDead;
        w.sawCuts = bot.sawCuts();
        w.slowed = bot.zombiesSlowed();
        return w;
    }
    // The next day's scene, opened on the records as the day before left them.
    void NextDay() {
        world.reset();
        CampaignGame::itemCache.clear();
        DO::Campaign().day += 1;
        Open();
    }
};

}  // namespace

TEST_F(DefencesDays, TheTurretOverheatsRestsAndFiresAgainThenBreaksAndTheStreetComesBackAsItStood) {
    // The seeds of the two days, tried in turn until a pair shows the whole story (the bot's
    // play moves with its own changes; each pair below has shown it).
    const struct { unsigned first, second; } seeds[] = {{10, 3}, {23, 3}, {8, 2}, {22, 3}};
    DayWatch first, second;
    std::vector<std::string> standing, left;
    unsigned tried = 0;
    for (const auto& pair : seeds) {
        ++tried;
        world.reset();
        CampaignGame::itemCache.clear();
        CampaignModel& c = DO::Campaign();
        c.day = 35;
        c.primaryWeapon = "M1911CM";  // a pistol: the turret does most of the work
        c.secondaryWeapon = "";
        c.availableItems = {"M1911CM",      "M686",      "FruitKnife",   "Turret",
                            "MAC11",        "GroundSaw", "SpikeBarrier", "SpikeBarrier",
                            "SpikeBarrier", "Roadblock", "Roadblock"};
        c.stageItems.clear();
        Open();
        // Day 35: the bot sets its tools down, the turret with the gun it chose, and they meet
        // a late day's waves of every kind.
        first = Play(pair.first);
        standing = Standing();
        const bool turretStands =
            std::count_if(standing.begin(), standing.end(),
                          [](const std::string& s) { return s.rfind("Turret@", 0) == 0; }) == 1;
        if (!first.ended || first.playerDied || !turretStands) continue;
        // Day 36: the same street, the turret armed again; the crowd keeps it firing until it
        // overheats, and once it has cooled and fired again the zombies break it.
        NextDay();
        EXPECT_EQ(Standing(), standing) << "the street rebuilt as it stood";
        EXPECT_EQ(Recorded(), standing);
        second = Play(pair.second);
        left = Standing();
        if (second.ended && !second.playerDied && second.rests > 0 && second.firedAfterRest &&
            second.turretBroke)
            break;
    }
    SCOPED_TRACE("seed pairs tried: " + std::to_string(tried));
    ASSERT_TRUE(first.ended && !first.playerDied) << "the day 35 did not end with the player up";
    EXPECT_EQ(first.mounted, "MAC11") << "the dearer of the two guns the panel offered";
    EXPECT_GT(first.killsWhileFiring, 0) << "zombies died while the turret fired";
    EXPECT_GT(first.sawCuts, 0) << "the saw cut";
    EXPECT_GT(first.slowed, 0) << "the spikes slowed";
    EXPECT_FLOAT_EQ(first.slowedSpeedRatio, 0.5f) << "half their own speed inside the spikes";
    EXPECT_FALSE(first.turretBroke);
    EXPECT_TRUE(first.disagreement.empty()) << first.disagreement;

    ASSERT_TRUE(second.ended && !second.playerDied) << "the day 36 did not end with the player up";
    EXPECT_EQ(second.mounted, "MAC11") << "the rebuilt turret carries its gun";
    EXPECT_GT(second.killsWhileFiring, 0);
    EXPECT_GT(second.hottest, 1.0f) << "it fired long enough to overheat";
    ASSERT_GE(second.rests, 1) << "it rested";
    EXPECT_GT(second.restHeat, 0.99f) << "the rest came with the heat past its limit";
    EXPECT_NEAR(second.restUntil - second.restFrom, 16, 0.05f) << "the MAC11's damage in seconds";
    EXPECT_FALSE(second.shotDuringRest) << "no shot while resting";
    EXPECT_TRUE(second.firedAfterRest) << "it fired again after the rest";
    ASSERT_TRUE(second.turretBroke)
        << "the zombies broke the turret (lowest health " << second.turretHealthLowest << ")";
    EXPECT_TRUE(second.buttonGone) << "its button left the bar";
    EXPECT_TRUE(second.gunGone) << "its gun left the owned items";
    EXPECT_TRUE(second.disagreement.empty()) << second.disagreement;
    EXPECT_EQ(left, Recorded());
    EXPECT_FALSE(left.empty());
    for (const std::string& s : left) EXPECT_NE(s.rfind("Turret@", 0), 0u) << s;

    // Day 37: exactly what stood at the end of day 36.
    NextDay();
    EXPECT_EQ(Standing(), left);
    EXPECT_EQ(Recorded(), left);
}
