// The animal trap on the street with real zombies walking into it, and the stroll that walks the
// cat and the chicken: one zombie a wave, none while the trap is being placed, none already held
// by another trap; a kick frees the zombie, whose root is what it was made as again, and the trap
// stays shut until the next wave. A stroll walks 2 units a second along the street at speed 2 and
// 1.4 across it.
#include <gtest/gtest.h>

#include <cmath>

#include "animals/animal_trap.h"
#include "animals/stroll_controller.h"
#include "bodies/body_part.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "support/critter_street.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

struct TrapStreet : deadlanes::testing::CritterStreet {
    AnimalTrap* Trap(float x, bool placed = true) {
        GameObject* o = Make("Tools/AnimalTrap", Vec2(x, LaneY(4)));
        Tool* tool = o->GetComponent<Tool>();
        if (placed)
            tool->Placed();
        else
            tool->OnPlace();
        return o->GetComponent<AnimalTrap>();
    }
    // Walks a zombie in from x = 4 on the player's lane (the player stands at 0).
    Zombie* Walker() { return SpawnOn("ZombieWalking", 4, 4, 1.2f); }
    // What the kick does to a trapped zombie's chest.
    void Kick(Zombie* z) {
        GameObject* kick = world->CreateObject("KickCollider");
        auto* box = kick->AddComponent<BoxCollider>();
        box->isTrigger = true;
        z->gameObject()->Find("ChestRb")->GetComponent<BodyPart>()->OnTriggerEnter(box);
        Destroy(kick);
        player->kickCount = 0;
    }
};

using StrollStreet = deadlanes::testing::CritterStreet;

}  // namespace

TEST_F(TrapStreet, CatchesOneZombieAWaveAndHoldsItUntilKicked) {
    AnimalTrap* trap = Trap(2);
    Zombie* first = Walker();
    Seconds(4);
    ASSERT_EQ(first->animalTrap.get(), trap->gameObject()) << "the first zombie in is held";
    EXPECT_EQ(trap->trappedZombie.get(), first);
    EXPECT_TRUE(trap->isTrigged);
    EXPECT_FALSE(trap->col->enabled());
    EXPECT_FALSE(trap->open->activeSelf());
    EXPECT_TRUE(trap->close->activeSelf());
    const float heldAt = first->gameObject()->position().x;
    EXPECT_NEAR(heldAt, 2, 0.6f);

    Zombie* second = Walker();
    Seconds(3);
    EXPECT_NEAR(first->gameObject()->position().x, heldAt, 0.01f) << "the first is still held";

    Kick(first);
    EXPECT_EQ(first->animalTrap.get(), nullptr) << "a kick frees it";
    EXPECT_EQ(trap->trappedZombie.get(), nullptr);
    EXPECT_EQ(first->rb->bodyType(), BodyType::Dynamic);
    EXPECT_TRUE(first->col->isTrigger) << "its root is the trigger it was made as";
    Seconds(5);
    EXPECT_EQ(second->animalTrap.get(), nullptr) << "one zombie a wave";
    EXPECT_LT(second->gameObject()->position().x, 1.5f) << "the second walks over the shut trap";
    EXPECT_TRUE(trap->isTrigged) << "freed, the trap stays shut";
    EXPECT_FALSE(trap->col->enabled());
    Destroy(first->gameObject());
    Destroy(second->gameObject());
    Seconds(0.1f);

    game->onWaveStart.Invoke();
    EXPECT_FALSE(trap->isTrigged) << "open again at the wave's start";
    EXPECT_TRUE(trap->col->enabled());
    EXPECT_TRUE(trap->open->activeSelf());
    Zombie* third = Walker();
    Seconds(4);
    EXPECT_EQ(third->animalTrap.get(), trap->gameObject()) << "and it catches the next one";
}

// A zombie whose root collider was solid is solid again when it is let go; one made a trigger
// is a trigger again. And a trap taken off the street lets its zombie go.
TEST_F(TrapStreet, LettingGoRestoresTheRootCollidersOwnSetting) {
    struct Case {
        const char* how;
        bool rootTrigger;
    } cases[] = {{"kicked free, trigger root", true},
                 {"kicked free, solid root", false},
                 {"trap removed, trigger root", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Ref<AnimalTrap> trap = Trap(2);
        Zombie* z = Walker();
        Seconds(0.05f);
        z->col->isTrigger = c.rootTrigger;
        Seconds(4);
        ASSERT_EQ(z->animalTrap.get(), trap->gameObject());
        EXPECT_TRUE(z->col->isTrigger) << "held, the root is a trigger";
        EXPECT_EQ(z->rb->bodyType(), BodyType::Kinematic);
        if (std::string(c.how).find("removed") != std::string::npos) {
            Destroy(trap->gameObject());
            Seconds(0.1f);
        } else {
            Kick(z);
        }
        EXPECT_EQ(z->animalTrap.get(), nullptr);
        EXPECT_EQ(z->col->isTrigger, c.rootTrigger);
        EXPECT_EQ(z->rb->bodyType(), BodyType::Dynamic);
        Destroy(z->gameObject());
        if (AnimalTrap* t = trap.get()) Destroy(t->gameObject());
        Seconds(0.1f);
    }
}

TEST_F(TrapStreet, ATrapBeingPlacedOrAZombieHeldElsewhereIsLetBy) {
    // Being placed: no catching collider, nothing caught.
    AnimalTrap* ghost = Trap(2, false);
    Zombie* z = Walker();
    Seconds(0.1f);
    EXPECT_FALSE(ghost->col->enabled()) << "a trap being placed shows no catching collider";
    Seconds(4);
    EXPECT_EQ(z->animalTrap.get(), nullptr);
    EXPECT_FALSE(ghost->isTrigged);
    Destroy(z->gameObject());
    Destroy(ghost->gameObject());
    Seconds(0.1f);

    // Held by one trap, it stands in a second one, which stays open for the next.
    AnimalTrap* first = Trap(2);
    Zombie* held = Walker();
    Seconds(4);
    ASSERT_EQ(held->animalTrap.get(), first->gameObject());
    AnimalTrap* second = Trap(held->gameObject()->position().x);
    Seconds(0.5f);
    EXPECT_EQ(second->trappedZombie.get(), nullptr) << "a zombie held by another trap passes";
    EXPECT_FALSE(second->isTrigged);
    EXPECT_EQ(held->animalTrap.get(), first->gameObject());
}

TEST_F(StrollStreet, WalksAtItsSpeedAlongTheStreetAndSlowerAcrossIt) {
    struct Case {
        Vec2 to;
        float expected;  // units a second
    } cases[] = {{{10, 0}, 2}, {{-10, 0}, 2}, {{0, 10}, 1.4f}, {{0, -10}, 1.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to.x << "," << c.to.y);
        GameObject* o = world->CreateObject("Creature");
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetGravityScale(0);
        auto* sc = o->AddComponent<StrollController>();
        sc->rb = rb;
        sc->speed = 2;
        sc->minInterval = sc->maxInterval = 100;
        world->Frame(0.02f);
        sc->destination = c.to;
        for (int i = 0; i < 50; ++i) world->Frame(0.02f);
        Vec3 p = o->position();
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), c.expected, 0.05f);
        Destroy(o);
    }
}

TEST_F(StrollStreet, DestinationsKeepToTheBordersSetAndPausedOrArrivedItStandsStill) {
    GameObject* target = world->CreateObject("Target");
    target->SetPosition(Vec3(5, 0, 0));
    GameObject* o = world->CreateObject("Creature");
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetGravityScale(0);
    auto* sc = o->AddComponent<StrollController>();
    sc->rb = rb;
    sc->speed = 1;
    sc->radius = Vec2(3, 3);
    sc->minBorder = Vec2(0, -2);
    sc->maxBorder = Vec2(0, -1);
    sc->minInterval = sc->maxInterval = 0.1f;
    sc->followTarget = target;
    bool beyondX = false;
    sc->SetDestination();
    for (int i = 0; i < 200; ++i) {
        world->Frame(0.02f);
        EXPECT_GE(sc->destination.y, -2);
        EXPECT_LE(sc->destination.y, -1);
        beyondX = beyondX || std::fabs(sc->destination.x - 5) > 2;
    }
    EXPECT_TRUE(beyondX) << "x is not clamped while minBorder.x is 0";

    sc->pause = true;
    Vec3 before = o->position();
    for (int i = 0; i < 20; ++i) world->Frame(0.02f);
    EXPECT_EQ(o->position().x, before.x) << "paused";
    sc->pause = false;
    sc->followTarget = nullptr;  // the destination stays where it is
    sc->destination = Vec2(before.x + 0.05f, before.y);
    for (int i = 0; i < 20; ++i) world->Frame(0.02f);
    EXPECT_EQ(o->position().x, before.x) << "within 0.1 of its destination it has arrived";
    EXPECT_EQ(rb->velocity().x, 0);
}
