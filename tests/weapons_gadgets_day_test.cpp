// A campaign day played by the bot on a fixed seed in the builder's gear, with the phone, the
// smartwatch and two roadblocks in stock, watched frame by frame: every slam of the phone knocks
// every zombie on the street down, once; the phone comes back to the bar each time it is picked
// up; the watch is opened and closed once; an ordinary knife takes a roadblock back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "bot/day_player.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/ui/text.h"
#include "support/items_scene.h"
#include "weapons/cell_phone.h"

using namespace engine;
using namespace deadlanes;

namespace {

using GadgetsDay = deadlanes::testing::ItemsScene;

}  // namespace

TEST_F(GadgetsDay, ThePhoneFlattensTheStreetOnceASlamAndComesBackAndTheSuitRecycles) {
    CampaignModel& c = DO::Campaign();
    c.day = 10;
    c.primaryWeapon = "M686";
    c.secondaryWeapon = "SuperShorty";
    c.meleeWeapon = "FruitKnife";
    c.suit = "BuilderSuit";
    c.availableItems = {"M686",      "SuperShorty", "FruitKnife", "BuilderSuit",
                        "Cellphone", "Smartwatch",  "Roadblock",  "Roadblock"};
    c.stageItems.clear();
    c.playerHealth = c.playerMaxHealth = 400;
    Open();
    Random::Seed(3);
    DayPlayer bot;
    float lastSlam = 0;
    Ref<CellPhone> lastPhone;
    int slams = 0, slamsMissingSomeone = 0, slamsTooSoon = 0, backInTheBar = 0;
    std::string count = "1", missing;
    int watchOpenFrames = 0, longestWatchOpen = 0;
    int frames = 0;
    for (; frames < 60 * 400 && !Game()->finished; ++frames) {
        bot.Step(*world);
        world->Frame(1 / 60.0f);
        if (!Game()) break;
        if (CellPhone* phone = CellPhone::Instance(); phone && phone->lastHit != lastSlam) {
            if (lastPhone.get() == phone && phone->lastHit - lastSlam < CellPhone::kSlamInterval)
                ++slamsTooSoon;  // the same phone again within 5 s (each throw is a new one)
            lastPhone = phone;
            lastSlam = phone->lastHit;
            ++slams;
            bool everyone = true;
            for (auto& ref : Game()->zombies) {
                Zombie* z = ref.get();
                if (!z || !z->animator || (z->body && z->body->isDead)) continue;
                if (z->knockbackRestTime < lastSlam) {
                    everyone = false;
                    missing = z->gameObject()->name();
                }
            }
            if (!everyone) ++slamsMissingSomeone;
        }
        GameObject* button = Button("Cellphone");
        std::string now = button ? button->Find("Count")->GetComponent<ui::Text>()->text : "";
        if (count == "0" && now == "1") ++backInTheBar;
        count = now;
        GameObject* watch = Game()->smartwatch.get();
        watchOpenFrames = watch && watch->activeSelf() ? watchOpenFrames + 1 : 0;
        longestWatchOpen = std::max(longestWatchOpen, watchOpenFrames);
    }
    bot.Release();
    ASSERT_TRUE(Game() && Game()->finished) << "the day did not end in " << frames << " frames";
    ASSERT_GT(bot.thrown().count("Cellphone"), 0u) << "the phone was thrown";
    EXPECT_GE(slams, bot.thrown().at("Cellphone")) << "each throw slammed";
    EXPECT_EQ(slamsMissingSomeone, 0) << "a zombie stayed up: " << missing;
    EXPECT_EQ(slamsTooSoon, 0) << "a phone slammed again within 5 s";
    EXPECT_GT(backInTheBar, 0) << "picked up, it showed in the bar again";
    EXPECT_EQ(std::count(c.availableItems.begin(), c.availableItems.end(), "Cellphone"), 1)
        << "throwing never used it up";
    EXPECT_EQ(bot.gadgets().watchLooks(), 1) << "the watch, once a day";
    EXPECT_GT(longestWatchOpen, 30) << "read for a moment";
    EXPECT_LT(longestWatchOpen, 3 * 60) << "and closed again (an open watch keeps the clicks off "
                                           "the street)";
    EXPECT_GT(bot.recycledTools().count("Roadblock"), 0u) << "the knife took a roadblock back";
}
