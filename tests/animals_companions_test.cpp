// The dog, the tiger and the bear on a street with real zombies: which zombies the dog goes for and
// how it knocks them down, the band of the street it keeps to, the maulings of the tiger and the
// bear (death whatever the health, the bounty twice, one kill), the bear's charge, the tiger at
// its milk, and all three with their canAttack switched off.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "animals/bear.h"
#include "animals/dog.h"
#include "animals/tiger.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/lane_four_street.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Leaves z out, so a change of depth alone never counts as having moved.
float PlanarDistance(Vec3 a, Vec3 b) {
    return Vec2(a.x - b.x, a.y - b.y).Length();
}

// Shared fixture: it puts an animal, a milk bottle or a zombie on the street at a chosen x, and
// each test then steps the world's frames and reads the animal's public state directly.
class CompanionStreet : public deadlanes::testing::LaneFourStreet {
  protected:
    // Instantiates the animal's template at the player's current height and switches it on. A
    // missing template is reported with EXPECT, since gtest's ASSERT macros cannot be used in a
    // function that returns a value; the caller then gets null.
    template <class T>
    T* Companion(const std::string& name, float x = 0) {
        GameObject* t = world->content().LoadTemplate("Animals/" + name);
        EXPECT_NE(t, nullptr) << name;
        if (!t) return nullptr;
        Vec3 at = player->gameObject()->position();
        GameObject* o = world->Instantiate(t, Vec3(x, at.y, 0), 0);
        o->SetActive(true);
        return o->GetComponent<T>();
    }
    // Index 3 counts from zero, so this is the height of the fourth ground collider. It is read at
    // each call, so it follows the street if that is moved.
    float LaneY() { return Ground::groundColliders[3]->position().y; }
    // A placed tool named as the milk bottle copies are.
    GameObject* Milk(float x, bool placed) {
        GameObject* o = world->CreateObject("Milk(Clone)");
        o->SetTag("Player");
        o->SetPosition(Vec3(x, LaneY(), 0));
        o->AddComponent<Tool>()->placed = placed;
        return o;
    }
    // A body that is already gone counts as dead too, so a loop waiting for a death also ends when
    // the body was removed within the frame.
    static bool Dead(Zombie* z) { return !z->body.get() || z->body->isDead; }
};

}  // namespace

TEST_F(CompanionStreet, TheDogKnocksDownByTheFourRules) {
    // Touching outranks the rest: the second row has heavy and dog both set and still gives a fall
    // at 2000, not a knockback. Without touching, either heavy or dog alone gives the knockback at
    // 1000. With none of them the facing decides, and only there does the power turn negative:
    // facing left gives -1000.
    struct Case {
        bool touches, left, heavy, dog, facingRight;
        const char* animation;
        float power;
    } cases[] = {
        {true, true, false, false, false, "fallDownFront", 2000},
        {true, false, true, true, true, "fallDownBack", 2000},
        {false, false, true, false, true, "knockback", 1000},
        {false, true, false, true, false, "knockback", 1000},
        {false, false, false, false, true, "fallDownBack", 1000},
        {false, false, false, false, false, "fallDownFront", -1000},
    };
    for (const Case& c : cases) {
        Dog::Hit hit = Dog::HitFor(c.touches, c.left, c.heavy, c.dog, c.facingRight);
        EXPECT_EQ(hit.animation, c.animation);
        EXPECT_EQ(hit.power, c.power);
    }
}

TEST_F(CompanionStreet, TheDogRescuesACaughtPlayerAndKnocksTheZombieDownTowardTheStreetsEnd) {
    Dog* dog = Companion<Dog>("Dog", -2);
    Zombie* biter = Spawn("ZombieWalking", 0.5f);
    Zombie* other = Spawn("ZombieWalking", 3.0f);
    Seconds(0.3f);
    ASSERT_EQ(dog->detectedZombies.size(), 2u) << "both walked into its sight";
    // The farther one is caught biting the player; the nearer is the first the dog would choose.
    biter->isTouchPlayer = true;
    // The catch is staged by hand on both sides, the zombie's touch flag and the player's contact
    // count, so the test need not wait for a real bite.
    player->zombieContactCount = 1;
    bool jumped = false;
    // Gives the dog up to 3 s (150 steps of 0.02 s) and stops at the first step that finds the
    // zombie down, so that the push can be measured from there.
    for (int i = 0; i < 150 && !biter->isResting; ++i) {
        Seconds(0.02f);
        jumped |= dog->isAttacking;
        // The dog may have no target in some frames; what must not happen is that it ever holds a
        // different one.
        if (dog->targetZombie.get()) EXPECT_EQ(dog->targetZombie.get(), biter) << "frame " << i;
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(biter->isResting) << "knocked down";
    const float x = biter->gameObject()->position().x;
    Seconds(0.1f);
    EXPECT_GT(biter->gameObject()->position().x, x + 0.05f) << "pushed toward +x";
    EXPECT_FALSE(other->isResting);
    EXPECT_FALSE(Dead(biter)) << "the dog never hurts";
}

TEST_F(CompanionStreet, TheDogDropsATargetThatIsDownTrappedOrNotKnockbackable) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, which is what lets them be stored as plain function
        // pointers; the trap is therefore handed in as an argument.
        void (*make)(Zombie&, GameObject& trap);
    } cases[] = {
        {"knocked down", [](Zombie& z, GameObject&) { z.gameObject()->SetLayer(12); }},
        {"trapped", [](Zombie& z, GameObject& trap) { z.animalTrap = &trap; }},
        {"not knock-back-able", [](Zombie& z, GameObject&) { z.isWeaponKnockbackable = false; }},
    };
    Dog* dog = Companion<Dog>("Dog", -3);
    GameObject* trap = world->CreateObject("Trap");
    float x = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Zombie* z = Spawn("ZombieWalking", x);
        x += 1.5f;
        Seconds(0.1f);
        dog->canAttack = false;  // it only picks, it does not jump
        // Forgets whatever was picked during the first 0.1 s, so the choice checked below is a
        // fresh one. It also proves the zombie acceptable before the case spoils it; otherwise the
        // null checks afterwards would show nothing.
        dog->targetZombie = nullptr;
        Seconds(0.04f);
        ASSERT_EQ(dog->targetZombie.get(), z);
        c.make(*z, *trap);
        EXPECT_FALSE(dog->IsValidTarget(z));
        world->Frame(1 / 60.0f);
        EXPECT_EQ(dog->targetZombie.get(), nullptr) << "dropped in the next frame";
        // Five times as long as the 0.04 s in which it was picked above, so a target that stays
        // null was refused and not merely waiting its turn.
        Seconds(0.2f);
        EXPECT_EQ(dog->targetZombie.get(), nullptr) << "and never chosen again";
        // Takes this zombie out of play, so that the next case, 1.5 further along, has only its
        // own zombie to offer.
        z->gameObject()->SetActive(false);
        Seconds(0.02f);
    }
}

TEST_F(CompanionStreet, TheDogNoticesOnlyObjectsCarryingAZombie) {
    Dog* dog = Companion<Dog>("Dog", 0);
    // Tagged like a zombie (as a chicken is, for blasts) but no zombie.
    GameObject* hen = world->CreateObject("Hen");
    hen->SetTag("Zombie");
    hen->SetLayer(9);
    hen->SetPosition(Vec3(1, LaneY(), 0));
    hen->AddComponent<Rigidbody>()->SetGravityScale(0);
    hen->AddComponent<BoxCollider>()->isTrigger = true;
    Seconds(0.5f);
    EXPECT_TRUE(dog->detectedZombies.empty());
    // The counter-check: a real zombie is noticed within 0.1 s, so the empty list after 0.5 s was
    // not due to a dog that sees nothing.
    Zombie* z = Spawn("ZombieWalking", 2);
    Seconds(0.1f);
    ASSERT_EQ(dog->detectedZombies.size(), 1u);
    EXPECT_EQ(dog->detectedZombies[0].get(), z);
}

TEST_F(CompanionStreet, TheDogStaysOnTheStreetWhateverThePlayersHeight) {
    // The band is y -2.5 to -0.1 from the street's origin, wherever the scene lays the street out.
    GameObject* street = Ground::groundColliders[0]->parent();
    for (float origin : {0.0f, -0.6f}) {
        street->SetPosition(Vec3(0, origin, 0));
        // Both heights lie outside the band for either origin: with the street at -0.6 the band
        // runs from -3.1 to -0.7, and the player stands at 3 or -6. Following the player blindly
        // would therefore break one limit or the other.
        for (float height : {3.0f, -6.0f}) {
            SCOPED_TRACE("street at " + std::to_string(origin) + ", player at " +
                         std::to_string(height));
            player->gameObject()->SetPosition(Vec3(0, height, 0));
            Dog* dog = Companion<Dog>("Dog", 0);
            // The dog is created at the player's height, which is outside the band, so measuring
            // starts only after it has had time to get back in.
            Seconds(0.15f);  // it comes to the player
            // The starting values are reversed extremes, so the first of the 500 frames (10 s)
            // replaces both.
            float lowest = 1e9f, highest = -1e9f;
            for (int i = 0; i < 500; ++i) {
                world->Frame(0.02f);
                float y = dog->gameObject()->position().y;
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
            EXPECT_GE(lowest, origin - 2.5f);
            EXPECT_LE(highest, origin - 0.1f);
            world->Destroy(dog->gameObject());
            Seconds(0.02f);
        }
    }
}

TEST_F(CompanionStreet, OneMaulingKillsAnyZombiePaysItsBountyTwiceAndCountsOnce) {
    for (const char* animal : {"Tiger", "Bear"}) {
        SCOPED_TRACE(animal);
        GameObject* o = nullptr;
        if (std::string(animal) == "Tiger")
            o = Companion<Tiger>(animal, 0)->gameObject();
        else
            o = Companion<Bear>(animal, 0)->gameObject();
        // A charge would knock the zombie about; with no chance of one, the bear is left to maul.
        if (Bear* bear = o->GetComponent<Bear>()) bear->dashChance = 0;
        Zombie* brute = Spawn("ZombieBrute", 0.5f);
        brute->health = 1e6f;
        Seconds(0.1f);
        // A million health, on the zombie and on its body, means that no ordinary damage could
        // plausibly finish it within the 8 s loop; only a kill that disregards health can.
        brute->body->health = 1e6f;
        // The counters are static and carry on from the tiger's turn to the bear's, so only the
        // differences are compared.
        const int kills = CampaignGame::zombieKillCount, income = CampaignGame::dayIncome;
        for (int i = 0; i < 400 && !Dead(brute); ++i) {
            // Keep the animal next to it: its roaming would take it away now and then.
            o->SetPosition(Vec3(0, LaneY(), 0));
            world->Frame(0.02f);
        }
        ASSERT_TRUE(Dead(brute));
        EXPECT_EQ(CampaignGame::zombieKillCount - kills, 1);
        EXPECT_EQ(CampaignGame::dayIncome - income, 2 * brute->money);
        world->Destroy(o);
        Seconds(0.05f);
    }
}

TEST_F(CompanionStreet, AZombieThatDiesOfSomethingElseBeforeTheMaulingLandsIsStillPaidForOnce) {
    Tiger* tiger = Companion<Tiger>("Tiger", 0);
    Zombie* z = Spawn("ZombieWalking", 0.5f);
    Seconds(0.1f);
    // Dates the last attack well into the past, so the tiger has no rest left to wait out before
    // it pounces.
    tiger->lastAttack = -10;
    for (int i = 0; i < 200 && !tiger->targetZombie.get(); ++i) {
        tiger->gameObject()->SetPosition(Vec3(0, LaneY(), 0));
        world->Frame(0.02f);
    }
    ASSERT_EQ(tiger->targetZombie.get(), z) << "the pounce has begun";
    const int kills = CampaignGame::zombieKillCount, income = CampaignGame::dayIncome;
    z->body->Die();  // a shot, before the bite lands
    // Long enough for the pounce to run out on a zombie that is already dead; if both deaths were
    // counted, the kill difference would be 2.
    Seconds(1);
    EXPECT_EQ(CampaignGame::zombieKillCount - kills, 1);
    EXPECT_EQ(CampaignGame::dayIncome - income, 2 * z->money);
}

TEST_F(CompanionStreet, AChargingBearBowlsOverTheZombiesInItsWay) {
    Bear* bear = Companion<Bear>("Bear", -4);
    Seconds(0.15f);
    // With mauling off and no charge yet, nothing the bear does should fell the zombies before the
    // test asks for it. The check that the one ahead is still up confirms this.
    bear->canAttack = false;
    bear->dashChance = 0;
    Zombie* ahead = Spawn("ZombieWalking", 0.3f);
    Zombie* behind = Spawn("ZombieWalking", -0.3f);
    Seconds(0.1f);
    // It stands among them; the charge makes what it touches count as run into.
    bear->gameObject()->SetPosition(Vec3(0, LaneY(), 0));
    Seconds(0.1f);
    EXPECT_FALSE(ahead->isResting);
    bear->dashChance = 1;
    // Calling the move choice directly, with the chance at 1, makes the charge certain and
    // immediate. The collider is checked before any frame runs, because the next frames switch it
    // on again.
    bear->SetMove();
    EXPECT_TRUE(bear->isDash);
    EXPECT_EQ(bear->move, 2);
    EXPECT_FALSE(bear->bodyCollider->enabled()) << "off for a frame";
    Seconds(0.1f);
    EXPECT_TRUE(bear->bodyCollider->enabled());
    EXPECT_TRUE(ahead->isResting);
    EXPECT_GT(ahead->rb->velocity().x, 0) << "the one ahead is pushed on";
    EXPECT_TRUE(behind->isResting);
    EXPECT_NEAR(behind->rb->velocity().x, 0, 0.5f) << "the one behind falls where it stands";
    EXPECT_FALSE(Dead(ahead)) << "knocked down, not mauled";
}

TEST_F(CompanionStreet, TheTigerFindsOnlyAPlacedMilkAndSitsByItAfterItsRest) {
    Tiger* tiger = Companion<Tiger>("Tiger", 0);
    GameObject* ghost = Milk(-1, false);
    Seconds(3.5f);
    EXPECT_EQ(tiger->milk.get(), nullptr) << "a bottle being placed is not found";
    GameObject* milk = Milk(-1.5f, true);
    Seconds(3.5f);
    ASSERT_EQ(tiger->milk.get(), milk);
    (void)ghost;
    // Beside the bottle: it sits only once 5 s have passed since its last attack time, and only
    // within 0.5 of it.
    tiger->CancelInvoke("SetMove");
    // Puts the tiger at an offset from the bottle with its destination on the same spot, so it has
    // nowhere to walk. Sit is cleared first, so a true result can only come from this one frame.
    auto standAt = [&](Vec3 offset) {
        tiger->gameObject()->SetPosition(milk->position() + offset);
        tiger->movePos = tiger->gameObject()->position();
        tiger->animator->SetBool("Sit", false);
        world->Frame(0.02f);
        return tiger->animator->GetBool("Sit");
    };
    tiger->lastAttack = Time::time() - 4;
    EXPECT_FALSE(standAt(Vec3(0.45f, 0, 0))) << "4 s after its last attack";
    Seconds(1.1f);
    EXPECT_TRUE(standAt(Vec3(0.45f, 0, 0))) << "5.1 s after";
    // Each offset alone is under 0.5, but together they make sqrt(0.09 + 0.2025), about 0.54, so
    // the limit is on the straight distance and not on each axis.
    EXPECT_FALSE(standAt(Vec3(0.3f, 0.45f, 0))) << "0.54 away";
    tiger->Invoke("SetMove", 0);

    // The bottle goes: it is looked for again and the next one is found.
    world->Destroy(milk);
    Seconds(0.1f);
    EXPECT_EQ(tiger->milk.get(), nullptr);
    GameObject* again = Milk(2, true);
    Seconds(3.1f);
    EXPECT_EQ(tiger->milk.get(), again);
}

namespace {

enum class Kind { Dog, Tiger, Bear };

// Joins the street fixture to a parameter, so the one test body runs once for each animal, on a
// newly set up fixture each time.
class CanAttackOff : public CompanionStreet, public ::testing::WithParamInterface<Kind> {};

}  // namespace

TEST_P(CanAttackOff, ItRoamsButNeverAttacks) {
    // Exactly one of the three pointers is set by the switch; the checks below test for null to
    // apply only the rules of the animal at hand.
    Dog* dog = nullptr;
    Tiger* tiger = nullptr;
    Bear* bear = nullptr;
    switch (GetParam()) {
        case Kind::Dog:
            dog = Companion<Dog>("Dog", -1);
            break;
        case Kind::Tiger:
            tiger = Companion<Tiger>("Tiger", -1);
            break;
        case Kind::Bear:
            bear = Companion<Bear>("Bear", -1);
            break;
    }
    Seconds(0.05f);
    if (dog) dog->canAttack = false;
    if (tiger) tiger->canAttack = false;
    if (bear) {
        bear->canAttack = false;
        // Every charge roll now succeeds, so the bear is bound to run at some point even though it
        // may not maul.
        bear->dashChance = 1;
    }
    std::vector<Zombie*> zombies;
    for (float x : {0.6f, 1.4f, 2.6f, 4.0f}) zombies.push_back(Spawn("ZombieWalking", x));
    GameObject* self = dog ? dog->gameObject() : tiger ? tiger->gameObject() : bear->gameObject();
    Vec3 start = self->position();
    bool sat = false, moved = false, knocked = false;
    for (int i = 0; i < 600; ++i) {
        world->Frame(0.02f);
        if (dog) {
            // Checked in each of the 600 frames (12 s), since an attack that began and ended in
            // between would leave no trace at the end.
            ASSERT_FALSE(dog->isAttacking) << "frame " << i;
            ASSERT_NE(dog->state, Dog::State::Attack) << "frame " << i;
            sat |= dog->animator->GetBool("Sit");
        }
        if (tiger) ASSERT_NE(tiger->state, Tiger::State::attack) << "frame " << i;
        if (bear) ASSERT_NE(bear->state, Bear::State::attack) << "frame " << i;
        // These flags latch: once true they stay true, so it is enough that the animal was away
        // from its start, or a zombie down, in any one frame.
        moved |= PlanarDistance(self->position(), start) > 0.5f;
        for (Zombie* z : zombies) knocked |= z->isResting;
    }
    for (Zombie* z : zombies) EXPECT_FALSE(Dead(z)) << "nothing is mauled";
    if (dog) EXPECT_TRUE(sat) << "it sits and barks at them";
    EXPECT_TRUE(moved);
    if (bear) EXPECT_TRUE(knocked) << "its charges still bowl zombies over";
}

INSTANTIATE_TEST_SUITE_P(Companions, CanAttackOff,
                         ::testing::Values(Kind::Dog, Kind::Tiger, Kind::Bear));
