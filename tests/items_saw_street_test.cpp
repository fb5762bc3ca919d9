// A campaign day with a spike barrier and a ground saw set down through the item bar on the
// player's lane, and the day's real zombies walking into them while nobody shoots: a zombie in
// the spikes walks at half its own speed, and the saw cuts the zombies that step onto it. With
// DEADLANES_SHOT_DIR set, offscreen pictures of both are written there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/item_bar.h"
#include "engine/physics/rigidbody.h"
#include "support/items_scene.h"
#include "tools/ground_saw.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

using SawStreet = deadlanes::testing::ItemsScene;

TEST_F(SawStreet, ZombiesWadeThroughTheSpikesAtHalfSpeedAndTheSawCutsThem) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    c.availableItems = {"M686", "FruitKnife", "SurvivorSuit", "SpikeBarrier", "GroundSaw"};
    c.playerHealth = c.playerMaxHealth = 1e6f;  // the player outlives the test
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    Open(shotDir ? RenderBackend::Offscreen : RenderBackend::None);
    const float lane3 = -1.434f;
    auto place = [&](const std::string& name, float x) {
        P()->rb->SetPosition(Vec2(x, lane3));
        Seconds(0.1f);
        ItemBar::ChoosePlaceTools(*Game(), Button(name));
        Seconds(0.1f);
        ASSERT_NE(P()->placingTool.get(), nullptr) << name;
        ItemBar::ConfirmPlaceTools(*Game());
        Seconds(1.2f);
    };
    place("SpikeBarrier", 1.4f);
    place("GroundSaw", 0.0f);
    P()->rb->SetPosition(Vec2(-0.7f, lane3));
    GroundSaw* saw = world->FindObjectOfType<GroundSaw>();
    ASSERT_NE(saw, nullptr);
    ASSERT_TRUE(saw->tool->placed);

    // Walking speeds of zombies inside the spikes against their own, and the saw's cuts.
    int slowSamples = 0;
    float worstRatio = 0;
    bool shotSpikes = false;
    float cutHealth = 0;
    std::set<Zombie*> inSpikes, nowInSpikes;
    for (int i = 0; i < 60 * 60 && (slowSamples < 20 || cutHealth <= 0); ++i) {
        Seconds(1 / 60.0f);
        inSpikes.swap(nowInSpikes);
        nowInSpikes.clear();
        for (auto& ref : Game()->zombies) {
            Zombie* z = ref.get();
            if (!z || !z->body || z->body->isDead || !z->rb) continue;
            if (z->spikeCount > 0 && z->isMoveable && !z->isTouchPlayer) {
                EXPECT_FLOAT_EQ(z->body->speed, 0.5f * z->realSpeed);
                // From its second step in the spikes on: the step it steps in, it still moves
                // by the velocity it was given before.
                bool steady = inSpikes.count(z) > 0;
                nowInSpikes.insert(z);
                float vx = std::fabs(z->rb->velocity().x);
                if (steady && vx > 0.05f) {
                    ++slowSamples;
                    worstRatio = std::max(worstRatio, vx / z->realSpeed);
                    if (shotDir && !shotSpikes && slowSamples == 10) {
                        shotSpikes = true;
                        EXPECT_TRUE(WriteScreenshot(std::string(shotDir) + "/street-spikes.png"));
                    }
                }
            } else if (z->spikeCount == 0) {
                EXPECT_FLOAT_EQ(z->body->speed, z->realSpeed) << "speed back after the spikes";
            }
        }
        for (auto& entry : saw->contactedBodyParts)
            if (BodyPart* part = entry.second.get())
                cutHealth = std::max(cutHealth, part->damageCount);
    }
    EXPECT_GE(slowSamples, 20) << "zombies walked through the spikes";
    EXPECT_LE(worstRatio, 0.5f + 0.02f) << "at no more than half their own speed";
    EXPECT_GT(cutHealth, 0) << "the saw cut a zombie standing on it";
    if (shotDir) {
        Seconds(0.3f);
        EXPECT_TRUE(WriteScreenshot(std::string(shotDir) + "/street-saw.png"));
    }
}
