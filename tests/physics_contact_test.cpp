// Trigger and collision hooks: who hears them, exactly once each way, also for the pairs Box2D
// itself never pairs (animated limbs against kinematic or static triggers) and for colliders that
// go away in the middle of a contact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

std::vector<std::string>* gLog = nullptr;

// Notes every contact hook its object receives as "<object> +T <other>" and the like.
class PhysicsContactLog : public Component {
    DL_COMPONENT(PhysicsContactLog)
  public:
    Collision lastCollision;
    void Note(const char* what, const Collider* other) {
        if (gLog)
            gLog->push_back(gameObject()->name() + " " + what + " " + other->gameObject()->name());
    }
    void OnTriggerEnter(Collider* other) override { Note("+T", other); }
    void OnTriggerExit(Collider* other) override { Note("-T", other); }
    void OnCollisionEnter(const Collision& c) override {
        lastCollision = c;
        Note("+C", c.collider);
    }
    void OnCollisionExit(const Collision& c) override { Note("-C", c.collider); }
};
DL_REGISTER_COMPONENT(PhysicsContactLog, void)

enum class Kind { None, Dynamic, Kinematic, Static };

struct ContactScene : ::testing::Test {
    World world;
    std::vector<std::string> log;
    void SetUp() override {
        Layers::Reset();
        world.AddSystem<PhysicsSystem>();
        gLog = &log;
    }
    void TearDown() override {
        gLog = nullptr;
        Layers::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }
    std::string Take() {
        std::string s;
        for (auto& e : log) s += (s.empty() ? "" : ", ") + e;
        log.clear();
        return s;
    }
    GameObject* Box(const std::string& name, Vec2 at, Vec2 size, Kind kind, bool trigger = false,
                    GameObject* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->SetLocalPosition(at);
        if (kind != Kind::None) {
            auto* rb = o->AddComponent<Rigidbody>();
            rb->SetBodyType(kind == Kind::Dynamic     ? BodyType::Dynamic
                            : kind == Kind::Kinematic ? BodyType::Kinematic
                                                      : BodyType::Static);
            if (kind == Kind::Dynamic) rb->SetGravityScale(0);
        }
        auto* box = o->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        o->AddComponent<PhysicsContactLog>();
        return o;
    }
};

}  // namespace

// The kick and the melee swing: an animated trigger passes over animated limbs. Box2D pairs none
// of these; each limb must still hear one enter and one exit, and so must the trigger.
TEST_F(ContactScene, AnimatedTriggerSweepingOverAnimatedLimbsEntersAndExitsOnce) {
    struct Case {
        const char* name;
        Kind sweeper, limbs;
    } cases[] = {
        {"kinematic over kinematic", Kind::Kinematic, Kind::Kinematic},
        {"bodiless over kinematic", Kind::None, Kind::Kinematic},
        {"kinematic over bodiless", Kind::Kinematic, Kind::None},
        {"kinematic over dynamic", Kind::Kinematic, Kind::Dynamic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* rig = world.CreateObject("Rig");
        for (int i = 0; i < 3; ++i)
            Box("Limb" + std::to_string(i), {2.0f + i * 1.5f, 0}, {0.4f, 0.4f}, c.limbs, false,
                rig);
        GameObject* kick = Box("Kick", {-1, 0}, {0.3f, 0.3f}, c.sweeper, true, rig);
        for (int f = 0; f < 60; ++f) {
            kick->SetLocalPosition(Vec2(-1.0f + 0.2f * static_cast<float>(f), 0));  // the animation
            world.Frame(0.02f);
        }
        EXPECT_EQ(Take(),
                  "Limb0 +T Kick, Kick +T Limb0, Limb0 -T Kick, Kick -T Limb0, "
                  "Limb1 +T Kick, Kick +T Limb1, Limb1 -T Kick, Kick -T Limb1, "
                  "Limb2 +T Kick, Kick +T Limb2, Limb2 -T Kick, Kick -T Limb2");
        world.Destroy(rig);
        Frames(1);
        log.clear();
    }
}

// An animated body that nothing simulated has come near for a while (over half a second) is kept
// out of Box2D's pairing: rays, point queries, a kick and a falling crate must still find it where
// its animation has taken it, and it keeps the velocity its animation gives it.
TEST_F(ContactScene, AnimatedBodyLeftAloneLongIsStillFoundKickedAndLandedOn) {
    GameObject* limb = Box("Limb", {0, 0}, {1, 0.4f}, Kind::Kinematic);
    const Collider* shape = limb->GetComponent<BoxCollider>();
    auto walk = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            limb->SetLocalPosition(Vec2(limb->localPosition().x + 0.01f, 0));
            world.Frame(0.02f);
        }
    };
    walk(60);
    const float x = limb->position().x;
    RaycastHit hit = Physics::Raycast({x, 3}, {0, -1});
    EXPECT_EQ(hit.collider, shape);
    EXPECT_NEAR(hit.point.y, 0.2f, 1e-3f);
    EXPECT_EQ(Physics::OverlapPoint({x + 0.45f, 0}), shape);
    EXPECT_EQ(Physics::OverlapPoint({x - 0.55f, 0}), nullptr) << "not where it was";
    EXPECT_NEAR(limb->GetComponent<Rigidbody>()->velocity().x, 0.5f, 1e-3f);

    GameObject* kick = Box("Kick", {x, 0.1f}, {0.2f, 0.2f}, Kind::Kinematic, true);
    walk(1);
    EXPECT_EQ(Take(), "Limb +T Kick, Kick +T Limb");
    world.Destroy(kick);
    walk(40);
    log.clear();

    GameObject* crate = Box("Crate", {limb->position().x, 1.5f}, {0.4f, 0.4f}, Kind::Dynamic);
    crate->GetComponent<Rigidbody>()->SetGravityScale(1);
    walk(60);
    EXPECT_EQ(Take(), "Limb +C Crate, Crate +C Limb");
    EXPECT_NEAR(crate->position().y, 0.4f, 0.03f) << "resting on the limb, not through it";
}

// Taking a collider away in the middle of a contact sends its exits: at once when disabled or
// deactivated, at the removal when destroyed; the collider comes back with a fresh enter.
TEST_F(ContactScene, ColliderGoingAwayMidContactSendsItsExitsThen) {
    GameObject* zone = Box("Zone", {0, 1}, {1.6f, 1}, Kind::Static, true);
    GameObject* crate = Box("Crate", {0, 0.8f}, {1, 1}, Kind::Dynamic);
    crate->GetComponent<Rigidbody>()->SetGravityScale(1);
    Box("Floor", {0, -0.2f}, {4, 1}, Kind::Static);  // its top at 0.3, where the crate rests
    Frames(1);
    EXPECT_EQ(Take(), "Zone +T Crate, Crate +T Zone, Crate +C Floor, Floor +C Crate");

    crate->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Take(), "Zone -T Crate, Crate -T Zone, Crate -C Floor, Floor -C Crate");
    crate->GetComponent<Rigidbody>()->SetGravityScale(0);
    Frames(2);
    EXPECT_EQ(Take(), "");
    crate->GetComponent<BoxCollider>()->SetEnabled(true);
    crate->GetComponent<Rigidbody>()->SetGravityScale(1);
    Frames(1);
    // Hooks come in the order the colliders joined: the crate's collider is now the newest.
    EXPECT_EQ(Take(), "Zone +T Crate, Crate +T Zone, Floor +C Crate, Crate +C Floor");

    // A deactivated object hears nothing more; the other side hears its exits.
    crate->SetActive(false);
    EXPECT_EQ(Take(), "Zone -T Crate, Floor -C Crate");
    crate->SetActive(true);
    Frames(1);
    EXPECT_EQ(Take(), "Zone +T Crate, Crate +T Zone, Floor +C Crate, Crate +C Floor");

    world.Destroy(zone->GetComponent<BoxCollider>());
    EXPECT_EQ(Take(), "") << "a removal takes effect at the end of the frame";
    Frames(1);
    EXPECT_EQ(Take(), "Zone -T Crate, Crate -T Zone");

    world.Destroy(crate);
    Frames(1);
    EXPECT_EQ(Take(), "Floor -C Crate, Crate -C Floor");
    Frames(3);
    EXPECT_EQ(Take(), "");
}

// A body type change or a rebuilt shape tears Box2D's contacts down and makes them again within
// one step; the game hears nothing of it.
TEST_F(ContactScene, ContactsRebuiltWithinAStepMakeNoNoise) {
    GameObject* zone = Box("Zone", {0, 0}, {2, 2}, Kind::Static, true);
    GameObject* limb = Box("Limb", {0, 0}, {0.5f, 0.5f}, Kind::Dynamic);
    Frames(1);
    EXPECT_EQ(Take(), "Zone +T Limb, Limb +T Zone");
    auto* rb = limb->GetComponent<Rigidbody>();
    rb->SetBodyType(BodyType::Kinematic);
    Frames(2);
    rb->SetBodyType(BodyType::Dynamic);
    limb->GetComponent<BoxCollider>()->size = {0.6f, 0.6f};
    limb->SetLocalScale(Vec2(-1.2f, 1));
    Frames(2);
    EXPECT_EQ(Take(), "");
    zone->GetComponent<BoxCollider>()->isTrigger = false;
    Frames(1);
    EXPECT_EQ(Take(), "Zone -T Limb, Limb -T Zone, Zone +C Limb, Limb +C Zone")
        << "trigger turned solid";
}

// Debris that does not meet animated bodies (a torn limb) falls through a zombie walking on its
// lane without touching its limbs or bringing them back from parking, and lands on the ground and
// on a corpse; a crate resting on an animated shelf when its setting changes drops off it.
TEST_F(ContactScene, DebrisFallsThroughAWalkerOntoTheGroundAndCorpses) {
    Box("Ground", {0, -0.5f}, {30, 1}, Kind::Static);
    GameObject* corpse = Box("Corpse", {4, 0.2f}, {1.2f, 0.4f}, Kind::Dynamic);
    corpse->GetComponent<Rigidbody>()->SetGravityScale(1);
    GameObject* walker = world.CreateObject("Walker");
    std::vector<Rigidbody*> limbs;
    const char* names[] = {"Thigh", "Chest", "Head"};
    for (int i = 0; i < 3; ++i)
        limbs.push_back(Box(names[i], {0, 0.3f + 0.7f * static_cast<float>(i)}, {0.4f, 0.6f},
                            Kind::Kinematic, false, walker)
                            ->GetComponent<Rigidbody>());
    auto walk = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            walker->SetLocalPosition(Vec2(walker->localPosition().x + 0.01f, 0));
            world.Frame(0.02f);
            for (Rigidbody* limb : limbs)
                ASSERT_FALSE(limb->body()->IsEnabled())
                    << limb->gameObject()->name() << " frame " << f;
        }
    };
    Frames(1);
    walk(40);
    log.clear();

    auto drop = [&](const char* name, Vec2 at) {
        auto* rb = Box(name, at, {0.3f, 0.3f}, Kind::Dynamic)->GetComponent<Rigidbody>();
        rb->SetGravityScale(1);
        rb->SetMeetsAnimated(false);
        rb->SetAngularVelocity(200);
        return rb;
    };
    Rigidbody* torn = drop("Torn", {walker->position().x + 0.3f, 2.5f});
    Rigidbody* onCorpse = drop("OnCorpse", {4, 2});
    walk(100);
    const std::string heard = Take();
    for (const char* limb : names) EXPECT_EQ(heard.find(limb), std::string::npos) << heard;
    EXPECT_NE(heard.find("Torn +C Ground"), std::string::npos) << heard;
    EXPECT_NE(heard.find("OnCorpse +C Corpse"), std::string::npos) << heard;
    EXPECT_LT(torn->position().x, walker->position().x) << "the walker went on past it";
    EXPECT_NEAR(torn->position().y, 0.15f, 0.05f) << "on the ground, inside the walker's path";
    EXPECT_NEAR(onCorpse->position().y, 0.55f, 0.05f) << "on the corpse";

    GameObject* shelf = Box("Shelf", {-8, 1}, {1, 0.2f}, Kind::Kinematic);
    GameObject* crate = Box("Crate", {-8, 1.4f}, {0.3f, 0.3f}, Kind::Dynamic);
    auto* crateRb = crate->GetComponent<Rigidbody>();
    crateRb->SetGravityScale(1);
    Frames(40);
    EXPECT_NEAR(crate->position().y, 1.25f, 0.03f) << "resting on the shelf";
    log.clear();
    crateRb->SetMeetsAnimated(false);
    Frames(40);
    EXPECT_EQ(Take(), "Shelf -C Crate, Crate -C Shelf, Ground +C Crate, Crate +C Ground");
    EXPECT_NEAR(crate->position().y, 0.15f, 0.03f) << "fell through the shelf";
    EXPECT_NE(shelf->GetComponent<Rigidbody>()->body(), nullptr);
}

TEST_F(ContactScene, CollisionHooksReachTheColliderAndItsBodyAndTellTheImpact) {
    GameObject* floor = Box("Floor", {0, -0.5f}, {10, 1}, Kind::None);
    GameObject* crate = world.CreateObject("Crate");
    crate->SetLocalPosition(Vec2(0, 2));
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<PhysicsContactLog>();
    // The crate's shape sits on a child without a body of its own: it moves with the crate.
    GameObject* shell = Box("Shell", {0, 0}, {1, 1}, Kind::None, false, crate);
    Frames(60);
    EXPECT_EQ(Take(), "Floor +C Shell, Shell +C Floor, Crate +C Floor");
    EXPECT_NEAR(crate->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(shell->position().y, 0.5f, 0.03f);
    const Collision& hit = crate->GetComponent<PhysicsContactLog>()->lastCollision;
    EXPECT_EQ(hit.gameObject, floor);
    EXPECT_EQ(hit.collider, floor->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.otherCollider, shell->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.otherRigidbody, crate->GetComponent<Rigidbody>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    ASSERT_GE(hit.contactCount, 1);
    EXPECT_NEAR(hit.contacts[0].normal.y, 1, 1e-4f) << "from the floor towards the crate";
    EXPECT_NEAR(hit.contacts[0].point.y, 0, 0.05f);
    EXPECT_GT(hit.relativeVelocity.y, 4) << "the floor rushing up at the falling crate";
}

TEST_F(ContactScene, LayersDecideWhoMeetsAndFollowALayerChange) {
    Layers::SetName(16, "Ground1");
    Layers::SetName(24, "Body1");
    Layers::SetName(25, "Body2");
    Layers::SetCollides(16, 25, false);
    GameObject* lane = Box("Lane", {0, 0}, {4, 0.5f}, Kind::Static, true);
    lane->SetLayer(16);
    GameObject* limb = Box("Limb", {0, 0}, {0.4f, 0.4f}, Kind::Kinematic);
    limb->SetLayer(25);
    Frames(2);
    EXPECT_EQ(Take(), "");
    limb->SetLayer(24);
    Frames(1);
    EXPECT_EQ(Take(), "Lane +T Limb, Limb +T Lane");
    Layers::SetCollides(16, 24, false);
    Frames(1);
    EXPECT_EQ(Take(), "Lane -T Limb, Limb -T Lane") << "a change of the matrix itself";
}

TEST_F(ContactScene, IsTouchingFollowsTheDeliveredContacts) {
    GameObject* zone = Box("Zone", {0, 0}, {2, 2}, Kind::None, true);
    GameObject* limb = Box("Limb", {5, 0}, {0.5f, 0.5f}, Kind::Kinematic);
    auto* a = zone->GetComponent<BoxCollider>();
    auto* b = limb->GetComponent<BoxCollider>();
    Frames(1);
    EXPECT_FALSE(a->IsTouching(b));
    limb->SetLocalPosition(Vec2(0.5f, 0));
    Frames(1);
    EXPECT_TRUE(a->IsTouching(b));
    EXPECT_TRUE(b->IsTouching(a));
    EXPECT_TRUE(a->IsTouchingLayers(1u << 0));
    EXPECT_FALSE(a->IsTouchingLayers(1u << 3));
}

// The collision matrix belongs to each world: ignoring a pair in one leaves the others (and the
// content's table, which new worlds copy) as they were.
TEST(PhysicsLayers, EachWorldKeepsItsOwnCollisionMatrix) {
    Layers::Reset();
    World first;
    first.AddSystem<PhysicsSystem>();
    World second;  // the newest world is the current one
    second.AddSystem<PhysicsSystem>();
    ASSERT_FALSE(Physics::GetIgnoreLayerCollision(3, 4));
    Physics::IgnoreLayerCollision(3, 4, true);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 4));
    EXPECT_FALSE(second.GetSystem<PhysicsSystem>()->impl().LayersCollide(4, 3));
    EXPECT_TRUE(first.GetSystem<PhysicsSystem>()->impl().LayersCollide(3, 4));
    EXPECT_TRUE(Layers::Collides(3, 4));
    Layers::Reset();
}

// A corpse's own limbs share a group: they fall through each other and still land on the ground
// and on other bodies; a group given to bodies already touching ends their contact, and the pass
// for pairs Box2D never makes (an animated trigger) keeps to the rule too.
TEST_F(ContactScene, BodiesOfOneGroupPassEachOtherAndMeetEverythingElse) {
    Box("Floor", {0, -0.5f}, {20, 1}, Kind::None);
    const int group = Physics::NewCollisionGroup();
    ASSERT_NE(group, 0);
    EXPECT_NE(Physics::NewCollisionGroup(), group);
    auto drop = [&](const char* name, Vec2 at, int inGroup) {
        auto* rb = Box(name, at, {0.3f, 0.3f}, Kind::Dynamic)->GetComponent<Rigidbody>();
        rb->SetGravityScale(1);
        rb->SetCollisionGroup(inGroup);
        return rb;
    };
    Rigidbody* thigh = drop("Thigh", {0, 0.15f}, group);
    Rigidbody* chest = drop("Chest", {0, 1}, group);
    Rigidbody* other = drop("Other", {3, 0.15f}, 0);
    Rigidbody* onOther = drop("OnOther", {3, 1}, group);
    Frames(60);
    EXPECT_NEAR(thigh->position().y, 0.15f, 0.02f);
    EXPECT_NEAR(chest->position().y, 0.15f, 0.02f) << "fell through its own thigh";
    EXPECT_NEAR(onOther->position().y, 0.45f, 0.04f) << "rests on a body outside its group";
    const std::string landed = Take();
    EXPECT_EQ(landed.find("Chest +C Thigh"), std::string::npos) << landed;
    EXPECT_NE(landed.find("OnOther +C Other"), std::string::npos) << landed;

    other->SetCollisionGroup(group);
    Frames(40);
    EXPECT_NEAR(onOther->position().y, 0.15f, 0.02f) << "now of one group, they pass";
    const std::string parted = Take();
    EXPECT_NE(parted.find("OnOther -C Other"), std::string::npos) << parted;

    GameObject* kick = Box("Kick", {-4, 0.5f}, {0.5f, 0.5f}, Kind::Kinematic, true);
    GameObject* limb = Box("Limb", {-4, 0.5f}, {0.3f, 0.3f}, Kind::Kinematic);
    kick->GetComponent<Rigidbody>()->SetCollisionGroup(group);
    limb->GetComponent<Rigidbody>()->SetCollisionGroup(group);
    Frames(3);
    EXPECT_EQ(Take(), "");
    limb->GetComponent<Rigidbody>()->SetCollisionGroup(0);
    Frames(3);
    EXPECT_EQ(Take(), "Kick +T Limb, Limb +T Kick");
}
