// The ground saw (who is cut, from where, how often, and in which order) and the spike barrier's
// slowing, on small stand-ins for zombies in a bare world with the game's layers and templates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera_shake.h"
#include "support/bare_game_world.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/ground_saw.h"
#include "tools/spike_barrier.h"
#include "tools/swap_pool.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

class SawAndSpikes : public deadlanes::testing::BareGameWorld {
  protected:
    SawAndSpikes() : BareGameWorld(5) {}
    // A placed saw (its whine and blade running) at `at`.
    GroundSaw* Saw(Vec2 at) {
        GameObject* o = Spawn("Tools/GroundSaw", at);
        o->GetComponent<Tool>()->Placed();
        world->Frame(0.02f);
        return o->GetComponent<GroundSaw>();
    }
    // A body of one limb named `limb` at limbAt; a zombie's (standing at zombieAt) unless
    // `zombie` is false, when it is the body of a player's rig or an animal. Nothing moves.
    struct Limb {
        Zombie* zombie;
        Body* body;
        BodyPart* part;
        Collider* col;
    };
    Limb StandIn(Vec2 zombieAt, Vec2 limbAt, bool zombie = true,
                 const std::string& limb = "CalfRb") {
        GameObject* root = world->CreateObject(zombie ? "Zombie" : "Chicken");
        // Kept inactive while it is put together, so that it becomes active only with its
        // colliders, health and the link from zombie to body in place.
        root->SetActive(false);
        root->SetTag(zombie ? "Zombie" : "Pet");
        root->SetLayer(Layers::NameToLayer("ZombieMove"));
        root->SetPosition(Vec3(zombieAt.x, zombieAt.y, 0));
        auto* rb = root->AddComponent<Rigidbody>();
        // A kinematic body is not pulled down by gravity or pushed by contacts, so the heights the
        // tests choose stay exact.
        rb->SetBodyType(BodyType::Kinematic);
        auto* feet = root->AddComponent<BoxCollider>();
        feet->size = Vec2(0.4f, 0.1f);
        feet->isTrigger = true;
        Zombie* z = nullptr;
        if (zombie) {
            z = root->AddComponent<Zombie>();
            z->health = 100;
            z->SetEnabled(false);
        }
        GameObject* bodyObject = world->CreateObject("Body", root);
        GameObject* l = world->CreateObject(limb, bodyObject);
        l->SetLayer(Layers::NameToLayer("Body3"));
        l->SetTag("Body");
        l->SetPosition(Vec3(limbAt.x, limbAt.y, 0));
        l->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
        auto* box = l->AddComponent<BoxCollider>();
        box->size = Vec2(0.12f, 0.3f);
        auto* part = l->AddComponent<BodyPart>();
        auto* body = bodyObject->AddComponent<Body>();
        body->health = 1000;
        if (z) z->body = body;
        root->SetActive(true);
        part->rb = l->GetComponent<Rigidbody>();
        return {z, body, part, box};
    }
};

TEST_F(SawAndSpikes, TheSawTakesOnlyLivingZombieLimbsComingDownOntoItOnItsOwnLane) {
    // The saw lies at height -1.4. A limb must be strictly above it: -1.2 is cut, while -1.4 and
    // -1.41 are not. The zombie's own standing height must also be near: -0.9 is 0.5 away and is
    // cut, -0.85 is 0.55 away and is not, although the limb is in the same place in both.
    const struct {
        const char* what;
        Vec2 zombieAt, limbAt;
        bool zombie;
        bool dead;
        bool cut;
    } cases[] = {
        {"a calf above the saw", {0, -1.5f}, {0, -1.2f}, true, false, true},
        {"a part entering from below", {0, -1.5f}, {0, -1.41f}, true, false, false},
        {"a part level with the saw", {0, -1.5f}, {0, -1.4f}, true, false, false},
        {"a zombie on a far lane", {0, -0.85f}, {0, -1.2f}, true, false, false},
        {"a zombie just within range", {0, -0.9f}, {0, -1.2f}, true, false, true},
        {"a player's or an animal's part", {0, -1.5f}, {0, -1.2f}, false, false, false},
        {"a dead zombie's part", {0, -1.5f}, {0, -1.2f}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GroundSaw* saw = Saw(Vec2(0, -1.4f));
        Limb l = StandIn(c.zombieAt, c.limbAt, c.zombie);
        l.body->isDead = c.dead;
        saw->OnTriggerEnter(l.col);
        Seconds(0.1f);
        EXPECT_EQ(l.part->hitCount > 0, c.cut);
        EXPECT_TRUE(saw->contactedBodyParts.size() == (c.cut ? 1u : 0u))
            << "what is not cut is dropped from the contacts";
        world->DestroyImmediate(l.body->gameObject()->parent());
        world->DestroyImmediate(saw->gameObject());
    }
}

TEST_F(SawAndSpikes, OneZombieIsCutEveryHalfSecondWhileTheNextWaitsForTheFirstEntryToGo) {
    GroundSaw* saw = Saw(Vec2(0, -1.4f));
    Limb first = StandIn({0, -1.5f}, {0, -1.2f});
    Limb second = StandIn({0.1f, -1.5f}, {0.1f, -1.2f});
    saw->OnTriggerEnter(first.col);
    saw->OnTriggerEnter(second.col);
    world->Frame(0.02f);
    EXPECT_EQ(first.part->hitCount, 1);
    EXPECT_FLOAT_EQ(first.body->health, 1000 - saw->damage) << "the saw's own damage";
    // Counted from the first cut, this reaches 0.46 seconds, just short of the half-second rest,
    // and the next wait reaches 0.52, just past it.
    Seconds(0.46f);
    EXPECT_EQ(first.part->hitCount, 1) << "resting";
    Seconds(0.06f);
    EXPECT_EQ(first.part->hitCount, 2) << "half a second later";
    // This brings the time since the first cut to about 1.52 seconds, so cuts at 0, 0.5, 1.0 and
    // 1.5 make four.
    Seconds(1.0f);
    EXPECT_EQ(first.part->hitCount, 4);
    EXPECT_EQ(second.part->hitCount, 0) << "the second waits";
    // Contacts are served in order of entry and the front one keeps its place until it leaves, so
    // only this exit lets the second zombie have its turn.
    saw->OnTriggerExit(first.col);
    Seconds(0.5f);
    EXPECT_EQ(first.part->hitCount, 4);
    EXPECT_GE(second.part->hitCount, 1) << "its turn once the first entry is gone";
}

TEST_F(SawAndSpikes, ARunningDogHoldsTheSawUncutAndIsCutOnceItStops) {
    GroundSaw* saw = Saw(Vec2(0, -1.4f));
    Limb dog = StandIn({0, -1.5f}, {0, -1.25f});
    dog.zombie->isDog = true;
    Limb walker = StandIn({0.1f, -1.5f}, {0.1f, -1.2f});
    saw->OnTriggerEnter(dog.col);
    saw->OnTriggerEnter(walker.col);
    // A full second is longer than the rest between cuts, so zero hits on both means that the
    // dog's entry blocks the saw and not that the saw is resting.
    Seconds(1);
    EXPECT_EQ(dog.part->hitCount, 0) << "a dog is not cut while it runs";
    EXPECT_EQ(walker.part->hitCount, 0) << "and its entry holds the saw";
    ASSERT_EQ(saw->contactedBodyParts.size(), 2u);
    EXPECT_EQ(saw->contactedBodyParts.front().second.get(), dog.part);
    // No new contact is reported here: the dog's entry stayed at the front of the list, so the cut
    // follows as soon as the dog can no longer move.
    dog.zombie->isMoveable = false;  // knocked down
    Seconds(0.1f);
    EXPECT_EQ(dog.part->hitCount, 1);
}

TEST_F(SawAndSpikes, TheSawCutsALimbThatWalksOntoItAndNothingBeforeItIsDown) {
    GameObject* o = Spawn("Tools/GroundSaw", Vec2(0, -1.4f));
    Tool* tool = o->GetComponent<Tool>();
    tool->OnPlace();
    Limb l = StandIn({2, -1.5f}, {2, -1.2f});
    GameObject* limb = l.part->gameObject();
    // Only the limb is moved; the zombie's root stays at x = 2. The cuts expected later therefore
    // show that the saw's range goes by height and not by distance along the lane.
    limb->SetPosition(Vec3(0.05f, -1.2f, 0));
    Seconds(0.5f);
    EXPECT_EQ(l.part->hitCount, 0) << "a ghost cuts nothing";
    // The limb is taken off again before the saw is set down, so that the step back onto the blade
    // is a fresh contact found by the physics.
    limb->SetPosition(Vec3(2, -1.2f, 0));
    Seconds(0.1f);
    tool->Placed();
    limb->SetPosition(Vec3(0.05f, -1.2f, 0));  // it steps onto the blade
    // Time for cuts at about 0, 0.5 and 1.0 seconds after contact; asking for two leaves room for
    // the physics to report it late.
    Seconds(1.1f);
    EXPECT_GE(l.part->hitCount, 2) << "the blade's trigger meets the limbs' lane";
    EXPECT_LT(l.body->health, 1000);
}

TEST_F(SawAndSpikes, TwoOverlappingBarriersSlowOnceAndTheSpeedComesBackAfterTheLast) {
    auto* a = Spawn("Tools/SpikeBarrier", Vec2(0, -1.4f))->GetComponent<SpikeBarrier>();
    auto* b = Spawn("Tools/SpikeBarrier", Vec2(0.4f, -1.4f))->GetComponent<SpikeBarrier>();
    // A factor unlike the first barrier's 0.5 tells the possible rules apart: 1.2 x 0.25 is 0.3,
    // while stacking both would give 0.15.
    b->speed = 0.25f;
    // It stands far from both barriers, so the physics adds no contacts of its own and spikeCount
    // follows only the four calls below.
    Limb l = StandIn({5, -1.4f}, {5, -1.2f});
    Zombie* z = l.zombie;
    z->realSpeed = 1.2f;
    l.body->speed = 1.2f;
    Collider* feet = z->gameObject()->GetComponent<Collider>();
    a->OnTriggerEnter(feet);
    EXPECT_FLOAT_EQ(l.body->speed, 0.6f);
    b->OnTriggerEnter(feet);
    EXPECT_FLOAT_EQ(l.body->speed, 0.3f) << "the barrier entered last, not 0.5 x 0.25";
    // Leaving the first barrier takes the count from two to one, which must not restore the speed;
    // only the exit that brings it to zero gives back realSpeed.
    a->OnTriggerExit(feet);
    EXPECT_FLOAT_EQ(l.body->speed, 0.3f) << "still inside one";
    b->OnTriggerExit(feet);
    EXPECT_FLOAT_EQ(l.body->speed, 1.2f);
    EXPECT_EQ(z->spikeCount, 0);
}

TEST_F(SawAndSpikes, AZombieInsideABarrierThatBreaksGetsItsSpeedBack) {
    GameObject* barrier = Spawn("Tools/SpikeBarrier", Vec2(0, -1.4f));
    barrier->GetComponent<Tool>()->Placed();
    Limb l = StandIn({0.1f, -1.4f}, {0.1f, -1.2f});
    l.zombie->realSpeed = l.body->speed = 1;
    Seconds(0.1f);
    ASSERT_FLOAT_EQ(l.body->speed, 0.5f) << "the physics finds the zombie in it";
    // The barrier goes while the zombie still stands in it, and the test reports no exit itself.
    // Breaking must therefore undo the slowing and bring the count back to zero, or the zombie
    // would stay at 0.5.
    barrier->GetComponent<Tool>()->Die();
    Seconds(0.3f);
    EXPECT_EQ(world->Find("SpikeBarrier(Clone)"), nullptr);
    EXPECT_FLOAT_EQ(l.body->speed, 1) << "not slow for good";
    EXPECT_EQ(l.zombie->spikeCount, 0);
}

}  // namespace
