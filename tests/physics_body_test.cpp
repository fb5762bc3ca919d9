// Bodies and joints: forces over one step, animated bodies following their objects, hinge limits
// (also mirrored), sleeping, frozen axes, the same run twice, and content that makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/state_hash.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_samples.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/target_joint.h"
#include "support/game_content.h"

using namespace engine;

namespace {

// Gives each test its own world holding nothing but a physics system. A test places objects
// through Body and Floor, lets time pass through Frames, and then reads poses and velocities back.
// Objects belong to the world, so tests keep plain pointers and must not use them after destroying
// the object.
struct BodyScene : ::testing::Test {
    World world;
    PhysicsSystem* physics = nullptr;
    void SetUp() override {
        // The layer table is static and outlives any one world. Clearing it before and after each
        // test keeps the layers that one test loads from reaching the next.
        Layers::Reset();
        physics = &world.AddSystem<PhysicsSystem>();
    }
    void TearDown() override { Layers::Reset(); }
    // Each frame is 0.02 s, so 50 frames make one second. The expected distances and speeds in the
    // tests are worked out from this step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }
    // `at` is a local position, so under a parent it is measured in the parent's space. The type
    // and the collider are set before any frame runs, so the first step already sees the finished
    // object.
    Rigidbody* Body(const std::string& name, Vec2 at, Vec2 size, BodyType type = BodyType::Dynamic,
                    GameObject* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->SetLocalPosition(at);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetBodyType(type);
        o->AddComponent<BoxCollider>()->size = size;
        return rb;
    }
    // The box is 1 thick and placed by its centre, so it sits half a unit below `top`. It has no
    // Rigidbody and therefore stays put; it spans x from -20 to 20.
    GameObject* Floor(float top = 0) {
        GameObject* o = world.CreateObject("Floor");
        o->SetLocalPosition(Vec2(0, top - 0.5f));
        o->AddComponent<BoxCollider>()->size = {40, 1};
        return o;
    }
};

}  // namespace

// Each row pushes a fresh crate of mass 2 and compares its velocity after one step. A force counts
// for the length of the step: 10 / 2 * 0.02 = 0.1. An impulse is not multiplied by time: 10 / 2 =
// 5.
TEST_F(BodyScene, ForcesActOverOneStepAndImpulsesAtOnce) {
    struct Case {
        const char* name;
        bool mirrored;
        void (*push)(Rigidbody*);
        Vec2 velocity;  // after one 0.02 s step, mass 2, no gravity
    } cases[] = {
        {"force",
         false,
         [](Rigidbody* rb) {
             rb->AddForce({10, 0});
         },
         {0.1f, 0}},
        {"impulse",
         false,
         [](Rigidbody* rb) {
             rb->AddForce({10, 0}, ForceMode::Impulse);
         },
         {5, 0}},
        {"relative force",
         false,
         [](Rigidbody* rb) {
             // The crate is turned by 90 degrees, so its own +y points to the world's -x and the
             // push comes out as (-0.1, 0).
             rb->AddRelativeForce({0, 10});
         },
         {-0.1f, 0}},
        {"relative force, mirrored",
         true,
         [](Rigidbody* rb) {
             // Mirroring turns the local +x into -x before the 90 degree turn is applied, so the
             // push ends up pointing down: (0, -0.1). Without the mirroring it would point up.
             rb->AddRelativeForce({10, 0});
         },
         {0, -0.1f}},
        {"two forces in one step add up",
         false,
         [](Rigidbody* rb) {
             rb->AddForce({10, 0});
             rb->AddForce({0, 20});
         },
         {0.1f, 0.2f}},
        {"velocity",
         false,
         [](Rigidbody* rb) {
             rb->SetVelocity({1, 2});
         },
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rb = Body("Crate", {0, 0}, {1, 1});
        rb->SetGravityScale(0);
        rb->SetMass(2);
        rb->gameObject()->SetLocalRotation(90);  // its +x points up, its +y to -x
        if (c.mirrored) rb->gameObject()->SetLocalScale(Vec2(-1, 1));
        c.push(rb);  // before the body was even made
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, c.velocity.y, 1e-4f);
        Frames(1);
        EXPECT_NEAR(rb->velocity().x, c.velocity.x, 1e-4f) << "a force lasts one step";
        // The new velocity already moves the body in the step that produces it, so two frames
        // cover 0.04 s of travel. The impulse row, at 5, ends at x = 0.2.
        EXPECT_NEAR(rb->gameObject()->position().x, c.velocity.x * 0.04f, 1e-4f)
            << "the object follows its body";
        // The next case puts its crate on the same spot, so this one is destroyed and a frame is
        // run before the loop goes on.
        world.Destroy(rb->gameObject());
        Frames(1);
    }
}

TEST_F(BodyScene, AnimatedBodyPushesWhatItMeetsAndCodeCanDriveIt) {
    Floor();
    Rigidbody* ball = Body("Ball", {1, 0.5f}, {1, 1});
    Rigidbody* bat = Body("Bat", {-1, 0.5f}, {0.5f, 1}, BodyType::Kinematic);
    Frames(5);
    // The animation moves the bat through the ball's place within a few steps.
    for (int i = 0; i < 10; ++i) {
        // The bat advances 0.15 per 0.02 s frame, which is a speed of 7.5. Its right side starts
        // at -0.75 and the ball's left side is at 0.5, so they meet on the ninth move, when the
        // bat's centre reaches 0.35.
        bat->gameObject()->SetLocalPosition(Vec2(-1.0f + 0.15f * static_cast<float>(i + 1), 0.5f));
        Frames(1);
        EXPECT_NEAR(bat->position().x, bat->gameObject()->position().x, 1e-4f);
    }
    EXPECT_GT(ball->velocity().x, 1) << "struck by a moving body, not merely shoved aside";
    EXPECT_GT(ball->gameObject()->position().x, 1.15f);
    // Nobody moves the object during this frame, so the velocity the body took from following it
    // has to drop back to zero.
    Frames(1);
    EXPECT_NEAR(bat->velocity().x, 0, 1e-6f) << "the animation stopped";

    // A kinematic body given a velocity moves by it and carries its object.
    bat->SetVelocity({0, 2});
    Frames(10);
    // Ten frames at a speed of 2 add 2 * 10 * 0.02 = 0.4 to the starting height of 0.5.
    EXPECT_NEAR(bat->gameObject()->position().y, 0.9f, 1e-3f);
    // The velocity is cleared first, so that the next change of place comes from the object alone
    // and not also from the body's own motion.
    bat->SetVelocity({0, 0});
    bat->gameObject()->SetLocalPosition(Vec2(-5, 3));
    Frames(1);
    EXPECT_NEAR(bat->position().x, -5, 1e-4f);
    EXPECT_NEAR(bat->position().y, 3, 1e-4f);

    // MovePosition gets there over one step and stops; a dynamic body keeps its own velocity.
    bat->MovePosition({-4, 3});
    Frames(1);
    EXPECT_NEAR(bat->gameObject()->position().x, -4, 1e-4f);
    EXPECT_NEAR(bat->velocity().x, 0, 1e-6f);
    // Without gravity the velocity of 1 must come through the move unchanged, so the last check
    // can compare it directly.
    ball->SetGravityScale(0);
    ball->SetVelocity({0, 1});
    ball->MovePosition(ball->position() + Vec2(0, 0.5f));
    // The height is read after the call but before the frame, so the test also requires that
    // MovePosition changes nothing until the step runs. The velocity of 1 alone would carry the
    // ball only 0.02 in that step, not 0.5.
    float y = ball->position().y;
    Frames(1);
    EXPECT_NEAR(ball->position().y, y + 0.5f, 1e-3f);
    EXPECT_NEAR(ball->velocity().y, 1, 1e-3f);
}

TEST_F(BodyScene, MovedDynamicBodyIsTeleportedAndAMovedParentLeavesItInPlace) {
    GameObject* holder = world.CreateObject("Holder");
    Rigidbody* limb = Body("Limb", {0, 0}, {0.2f, 0.2f}, BodyType::Dynamic, holder);
    limb->SetGravityScale(0);
    Frames(1);
    // Placing the object of a dynamic body by hand moves the body there, whereas moving only its
    // parent, further down, must not.
    limb->gameObject()->SetLocalPosition(Vec2(3, 1));
    Frames(1);
    EXPECT_NEAR(limb->position().x, 3, 1e-4f);
    holder->SetLocalPosition(Vec2(10, 0));  // like a walking zombie under a dangling limb
    Frames(1);
    EXPECT_NEAR(limb->position().x, 3, 1e-4f);
    EXPECT_NEAR(limb->gameObject()->position().x, 3, 1e-4f);
    // The body's world position wins over the parent's move, so the local position is rewritten: 3
    // - 10 = -7.
    EXPECT_NEAR(limb->gameObject()->localPosition().x, -7, 1e-4f);
}

TEST_F(BodyScene, ABodyFacedTheOtherWayByItsOwnScaleStaysTheRightWayUp) {
    // A walker's root turns round by mirroring its x scale; the step must not write its old
    // angle back onto the mirrored object (that stood it on its head).
    Rigidbody* root = Body("Root", {0, 0}, {0.5f, 0.1f});
    root->SetGravityScale(0);
    Frames(1);
    for (float facing : {-1.0f, 1.0f, -1.0f}) {
        root->gameObject()->SetLocalScale(Vec2(facing, 1));
        root->SetVelocity(Vec2(-facing, 0));
        Frames(2);
        // Both axes are needed to tell mirroring from a half turn. Either one gives right().x =
        // -1, but a half turn also gives up().y = -1.
        EXPECT_NEAR(root->gameObject()->up().y, 1, 1e-4f) << "facing " << facing;
        EXPECT_NEAR(root->gameObject()->right().x, facing, 1e-4f) << "facing " << facing;
    }
}

TEST_F(BodyScene, TurningBodyUnderAnUnevenlyScaledParentTakesItsShapeThere) {
    // A limb turned by its own body under a parent stretched along x is stretched along another
    // of its axes once turned: its shape on the body changes although the body only turned.
    struct Case {
        const char* name;
        Vec2 parentScale;
    } cases[] = {
        {"stretched", {2, 1}}, {"stretched and mirrored", {-2, 1}}, {"even", {-1.5f, 1.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = world.CreateObject("Holder");
        holder->SetLocalScale(c.parentScale);
        Rigidbody* limb = Body("Limb", {0, 0}, {1, 0.2f}, BodyType::Dynamic, holder);
        limb->SetGravityScale(0);
        // With no drag the turn keeps its speed, so 90 degrees per second over 50 frames of 0.02 s
        // gives the quarter turn the checks below rely on.
        limb->SetAngularDrag(0);
        limb->SetAngularVelocity(90);
        Frames(50);  // a quarter turn, written back step by step
        limb->SetAngularVelocity(0);
        Frames(1);
        EXPECT_GT(std::abs(limb->gameObject()->right().y), 0.99f);
        // The collider's bounds come from the object, while the rays hit the shape the physics
        // world really holds; the two must agree. Under the scale (2, 1) the box starts 2 wide and
        // 0.2 high, and after the quarter turn it is 0.4 wide and 1 high, so a shape kept from the
        // start would be hit in the wrong place.
        const Bounds shape = limb->GetComponent<BoxCollider>()->bounds();
        EXPECT_NEAR(Physics::Raycast({0, 5}, {0, -1}).point.y, shape.max().y, 2e-3f);
        EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, shape.max().x, 2e-3f);
        world.Destroy(holder);
        Frames(1);
    }
}

TEST_F(BodyScene, HingeLimitHoldsFacingEitherWay) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "facing right");
        GameObject* rig = world.CreateObject("Rig");
        if (mirrored) rig->SetLocalScale(Vec2(-1, 1));
        Rigidbody* post = Body("Post", {0, 2}, {0.2f, 0.2f}, BodyType::Kinematic, rig);
        // A bar lying along the rig's +x from the post; gravity swings it down.
        Rigidbody* bar = Body("Bar", {0, 0}, {1, 0.1f}, BodyType::Dynamic, post->gameObject());
        // The offset makes the box run from x = 0 to 1, with its weight 0.5 away from the hinge.
        // Centred on the hinge, it would give gravity nothing to turn it by.
        bar->gameObject()->GetComponent<BoxCollider>()->offset = {0.5f, 0};
        auto* hinge = bar->gameObject()->AddComponent<HingeJoint>();
        hinge->connectedBody = post;
        hinge->useLimits = true;
        hinge->lowerAngle = -20;
        hinge->upperAngle = 45;
        Frames(100);
        // The mirrored bar swings the other way round in the world, yet the same limit must stop
        // it and the same sign must be reported.
        EXPECT_NEAR(hinge->jointAngle(), -20, 1.5f) << "counted as the unmirrored pose shows it";
        float tipY = bar->gameObject()->TransformPoint({1, 0}).y;
        EXPECT_NEAR(tipY, 2 - std::sin(20 * kDeg2Rad), 0.03f);

        // Only the joint is destroyed. The bar stays a child of the post, but its body is dynamic
        // and now falls freely.
        world.Destroy(hinge);  // the limb comes off
        Frames(30);
        EXPECT_LT(bar->position().y, 0.5f);
        world.Destroy(rig);
        Frames(1);
    }
}

TEST_F(BodyScene, ConnectedBodyRemovedLeavesTheLimbDetached) {
    Rigidbody* chest = Body("Chest", {0, 2}, {0.4f, 0.6f}, BodyType::Kinematic);
    Rigidbody* head = Body("Head", {0, 2.5f}, {0.3f, 0.3f});
    auto* hinge = head->gameObject()->AddComponent<HingeJoint>();
    hinge->connectedBody = chest;
    // The anchor is in the head's own space, 0.15 below its centre, so it lies at (0, 2.35) in the
    // world. The head may swing about that point, which is why the check below measures the
    // distance to it and not the head's position.
    hinge->anchor = {0, -0.15f};
    Frames(20);
    EXPECT_TRUE(hinge->IsConnected());
    EXPECT_NEAR(Distance(head->position(), Vec2(0, 2.35f)), 0.15f, 0.01f) << "held at the anchor";
    world.Destroy(chest->gameObject());
    Frames(50);
    EXPECT_FALSE(hinge->IsConnected());
    EXPECT_LT(head->position().y, 0) << "falls, not pinned to the world";
}

TEST_F(BodyScene, TargetJointPullsItsBodyToTheTarget) {
    Rigidbody* hand = Body("Hand", {0, 0}, {0.2f, 0.2f});
    auto* pull = hand->gameObject()->AddComponent<TargetJoint>();
    pull->frequency = 8;
    pull->target = {1, 1};
    pull->autoConfigureTarget = false;
    Frames(100);
    EXPECT_NEAR(hand->position().x, 1, 0.05f);
    EXPECT_NEAR(hand->position().y, 1, 0.05f);
    // The first target was in place before the joint's first frame; this one is changed while the
    // joint is already pulling, and the body has to follow it.
    pull->SetTarget({-1, 1});
    Frames(100);
    EXPECT_NEAR(hand->position().x, -1, 0.05f);
}

TEST_F(BodyScene, BodyAtRestSleepsUntilWoken) {
    Floor();
    Rigidbody* crate = Body("Crate", {0, 2}, {1, 1});
    // 0.4 s is too short for the crate to fall 1.5 and come to rest, so it must still be awake.
    // The further 3 s leave it time to settle.
    Frames(20);
    EXPECT_FALSE(crate->IsSleeping());
    Frames(150);
    EXPECT_TRUE(crate->IsSleeping());
    EXPECT_NEAR(crate->gameObject()->position().y, 0.5f, 0.02f);
    crate->AddForce({0, 2000});
    // No frame has run since the force was added, so the call itself must have woken the body.
    EXPECT_FALSE(crate->IsSleeping());
    Frames(5);
    EXPECT_GT(crate->gameObject()->position().y, 0.6f);
}

// A capsule collides as one piece with rounded ends: lying, it rests on its flat side; standing
// (held upright), on its end; stood on its end leaning twelve degrees, it falls over.
TEST_F(BodyScene, CapsuleRestsOnItsSideOrItsEnd) {
    Floor();
    struct Case {
        const char* name;
        CapsuleDirection direction;
        bool upright;
        float restY;
    } cases[] = {{"Lying", CapsuleDirection::Horizontal, false, 0.2f},
                 {"Standing", CapsuleDirection::Vertical, true, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* o = world.CreateObject(c.name);
        o->SetLocalPosition(Vec2(0, 1.5f));
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetFreezeRotation(c.upright);
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->size = {0.4f, 1.2f};
        // The long side has to match the direction, so the size is swapped for the lying capsule.
        // The resting height is half the upright measure: 0.4 / 2 = 0.2 lying and 1.2 / 2 = 0.6
        // standing.
        if (c.direction == CapsuleDirection::Horizontal) capsule->size = {1.2f, 0.4f};
        capsule->direction = c.direction;
        Frames(100);
        EXPECT_NEAR(o->position().y, c.restY, 0.025f);
        EXPECT_NEAR(o->rotation(), 0, 1);
        // The next capsule starts at the same place with no frame in between, so this one has to
        // be gone at once.
        world.DestroyImmediate(o);
    }
    GameObject* o = world.CreateObject("Tipped");
    o->SetLocalPosition(Vec2(0, 0.7f));
    // A flat-ended box of 0.4 by 1.2 would stay balanced up to about 18 degrees, the angle whose
    // tangent is 0.2 / 0.6. At 12 degrees only a rounded end lets the shape topple, so this tells
    // a capsule from a box.
    o->SetLocalRotation(12);
    o->AddComponent<Rigidbody>();
    o->AddComponent<CapsuleCollider>()->size = {0.4f, 1.2f};
    Frames(150);
    EXPECT_NEAR(o->position().y, 0.2f, 0.025f) << "it fell onto its side";
}

TEST_F(BodyScene, FrozenAxesHold) {
    Rigidbody* pinned = Body("Pinned", {0, 5}, {1, 1});
    // The flags are x, y and rotation in that order, as the rail shows: with only the first one
    // set, it keeps its x and falls along y.
    pinned->SetConstraints(true, true, true);
    Rigidbody* rail = Body("Rail", {3, 5}, {1, 1});
    rail->SetConstraints(true, false, false);
    Rigidbody* upright = Body("Upright", {6, 5}, {1, 1});
    upright->SetFreezeRotation(true);
    Frames(1);
    pinned->AddForce({300, 0});
    pinned->AddTorque(50);
    rail->AddForce({300, 0});
    upright->AddTorque(50);
    Frames(30);
    EXPECT_NEAR(pinned->position().x, 0, 0.01f);
    EXPECT_NEAR(pinned->position().y, 5, 0.01f);
    EXPECT_NEAR(pinned->rotation(), 0, 0.5f);
    EXPECT_NEAR(rail->position().x, 3, 0.01f);
    EXPECT_LT(rail->position().y, 4) << "falls along its free axis";
    EXPECT_NEAR(upright->rotation(), 0, 1e-4f);
    // The flags are lifted on a body that is already being simulated, and it must start to fall
    // within the next 0.2 s.
    pinned->SetConstraints(false, false, false);
    Frames(10);
    EXPECT_LT(pinned->position().y, 4.9f);
}

TEST_F(BodyScene, SameSceneSameRunTwice) {
    // Each run builds its own world and loads the layers again, so neither starts from what the
    // other left behind. The fixture's world takes no part.
    auto run = [] {
        World w;
        std::vector<std::string> errors;
        EXPECT_TRUE(Layers::Load(deadlanes::testing::kContentFolder, errors));
        EngineOptions options;
        options.headless = true;
        options.render = RenderBackend::None;
        InstallSystems(w, options);
        EXPECT_NE(w.GetSystem<PhysicsSystem>(), nullptr);
        PhysicsSamples::BuildLanes(w, {0, 0}, 60);
        for (int i = 0; i < 12; ++i) {
            GameObject* doll = PhysicsSamples::BuildRagdoll(
                w, {-10.0f + 1.7f * static_cast<float>(i), 0.5f}, 24 + i % 8);
            // The product is taken first and then the remainder, so the tilts look scattered but
            // are the same in each run: doll 0 gets -15, doll 4 gets 28 - 15 = 13 and doll 5 gets
            // 5 - 15 = -10.
            doll->SetLocalRotation(static_cast<float>(i * 7 % 30) - 15);
        }
        GameObject* sweep = w.CreateObject("Sweep");
        sweep->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
        auto* zone = sweep->AddComponent<CircleCollider>();
        zone->isTrigger = true;
        for (int f = 0; f < 150; ++f) {
            // The trigger travels from x = -12 to 10.35 over the 150 frames, past the whole row of
            // dolls placed from -10 to 8.7, so the run also has trigger overlaps beginning and
            // ending.
            sweep->SetLocalPosition(Vec2(-12.0f + 0.15f * static_cast<float>(f), 0.5f));
            w.Frame(1.0f / 60.0f);
        }
        return deadlanes::StateHash(w);
    };
    uint64_t first = run();
    // Hashes are compared exactly, with no tolerance, so even a tiny difference in the hashed
    // state would normally show.
    EXPECT_EQ(first, run());
}

TEST_F(BodyScene, ContentMakesBodiesAndCopiesKeepEveryField) {
    Content& content = world.content();
    GameObject* tpl = content.AddTemplateText("Scenery/Swing", R"({
        "name": "Swing", "layer": 3,
        "components": [ { "type": "Rigidbody", "bodyType": 1, "mass": 3, "gravityScale": 0.5, "drag": 0.2,
                          "angularDrag": 0.3, "freezeRotation": true, "continuous": true,
                          "meetsAnimated": false } ],
        "children": [ { "name": "Seat", "position": [0, -1], "layer": 3,
            "components": [ { "type": "Rigidbody", "mass": 2 },
                            { "type": "CapsuleCollider", "size": [1.2, 0.4], "direction": 1, "isTrigger": true,
                              "offset": [0.1, 0], "density": 2, "friction": 0.1, "bounciness": 0.5 },
                            { "type": "HingeJoint", "connectedBody": "/", "anchor": [0, 1], "useLimits": true,
                              "lowerAngle": -30, "upperAngle": 30, "useMotor": true, "motorSpeed": 20 },
                            { "type": "TargetJoint", "target": [1, 2], "autoConfigureTarget": false, "maxForce": 50,
                              "frequency": 3, "dampingRatio": 0.5, "enabled": false } ] } ]
    })");
    ASSERT_NE(tpl, nullptr);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    ASSERT_TRUE(content.errors().empty()) << content.errors().front();
    GameObject* copy = world.Instantiate(tpl, Vec3(2, 3, 0), 0);
    auto* rb = copy->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->bodyType(), BodyType::Kinematic);
    EXPECT_EQ(rb->mass(), 3);
    EXPECT_EQ(rb->gravityScale(), 0.5f);
    EXPECT_EQ(rb->drag(), 0.2f);
    EXPECT_EQ(rb->angularDrag(), 0.3f);
    EXPECT_TRUE(rb->freezeRotation());
    EXPECT_TRUE(rb->continuous());
    EXPECT_FALSE(rb->meetsAnimated());
    GameObject* seat = copy->Find("Seat");
    EXPECT_TRUE(seat->GetComponent<Rigidbody>()->meetsAnimated()) << "on unless turned off";
    auto* hinge = seat->GetComponent<HingeJoint>();
    EXPECT_EQ(hinge->connectedBody.get(), rb) << "a reference inside the copy points into the copy";
    EXPECT_TRUE(hinge->useLimits && hinge->useMotor);
    EXPECT_EQ(hinge->lowerAngle, -30);
    EXPECT_EQ(hinge->motorSpeed, 20);
    auto* target = seat->GetComponent<TargetJoint>();
    EXPECT_FALSE(target->enabled());
    EXPECT_EQ(target->maxForce, 50);
    EXPECT_EQ(target->target, Vec2(1, 2));
    Frames(1);
    EXPECT_TRUE(hinge->IsConnected());
    EXPECT_FALSE(target->IsConnected()) << "a disabled joint does not hold";
    // The seat is at (2, 3) + (0, -1) = (2, 2), and the offset moves the capsule's centre to x =
    // 2.1. Lying, it reaches from 1.5 to 2.7 and covers the point at 2.6; standing, it would end
    // at 2.3. The mask picks layer 3, which the template gives the seat.
    EXPECT_EQ(Physics::OverlapPoint({2.6f, 2}, 1u << 3)->gameObject(), seat)
        << "the capsule lies along x, shifted 0.1";
    // Swing and Seat make one body each; the template they were copied from must add none.
    EXPECT_EQ(physics->bodyCount(), 2);
}

// Fast bodies against strips as thin as a lane's ground: they stop on them whatever their speed
// and spin, whether they meet animated bodies or not, and keep the speed the contact then takes
// (a bouncy one bounces back up; one sliding along the street slides on).
TEST_F(BodyScene, FastBodiesStopOnThinStripsAndKeepTheirSpeedForTheContact) {
    // A strip is 0.12 thick. A body at 60 m/s covers 1.2 in one step, ten times that, so checking
    // only where it stands after each step would miss the strip.
    auto strip = [&](const char* name, float x, BodyType type) {
        GameObject* o = world.CreateObject(name);
        o->SetLocalPosition(Vec2(x, -0.06f));  // top at 0
        o->AddComponent<BoxCollider>()->size = {8, 0.12f};
        if (type != BodyType::Static) o->AddComponent<Rigidbody>()->SetBodyType(type);
        return o;
    };
    struct Case {
        const char* name;
        BodyType strip;
        Vec2 size, velocity;
        float spin;  // degrees per second
        bool meetsAnimated;
    } cases[] = {
        {"shell at 8 m/s", BodyType::Static, {0.02f, 0.05f}, {0, -8}, 0, true},
        {"shell at 30 m/s, slanting", BodyType::Static, {0.02f, 0.05f}, {4, -30}, 0, true},
        {"limb flung down spinning", BodyType::Static, {0.4f, 0.08f}, {1, -15}, 900, false},
        {"debris at 60 m/s", BodyType::Static, {0.1f, 0.1f}, {0, -60}, 0, false},
        {"shell onto an animated plate", BodyType::Kinematic, {0.02f, 0.05f}, {0, -30}, 0, true},
    };
    std::vector<Rigidbody*> bodies;
    float x = 0;
    for (const Case& c : cases) {
        strip(c.name, x, c.strip);
        // The body starts 2 left of the strip's middle, leaving 6 units of strip to slide along to
        // the right. Strips are 8 wide and 10 apart, so the cases can all run at once without
        // touching each other.
        Rigidbody* rb = Body(c.name, {x - 2, 1.5f}, c.size);
        rb->SetVelocity(c.velocity);
        rb->SetAngularVelocity(c.spin);
        rb->SetMeetsAnimated(c.meetsAnimated);
        bodies.push_back(rb);
        x += 10;
    }
    Frames(90);
    for (size_t i = 0; i < bodies.size(); ++i) {
        const float y = bodies[i]->position().y;
        EXPECT_GT(y, 0) << cases[i].name << ": above the strip's top, not through it";
        // The largest half side among the bodies is the limb's 0.2, so 0.25 allows any of them to
        // lie flat or stand on end, but not to hover.
        EXPECT_LT(y, 0.25f) << cases[i].name << ": lying on it";
    }

    Rigidbody* ball = Body("Bouncy", {x - 2, 1.5f}, {0.1f, 0.1f});
    strip("Under the bouncy", x, BodyType::Static);
    ball->GetComponent<BoxCollider>()->bounciness = 0.8f;
    ball->SetVelocity({0, -25});
    float fastestUp = 0;
    // The peak is kept because the bounce falls between two frames known only roughly and gravity
    // slows the ball afterwards. A bounciness of 0.8 on 25 gives about 20, so 15 leaves room for
    // losses.
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        fastestUp = std::max(fastestUp, ball->velocity().y);
    }
    EXPECT_GT(fastestUp, 15) << "bounced back up at most of its speed";

    Rigidbody* slider = Body("Slider", {x + 8, 0.05f}, {0.1f, 0.1f});
    strip("Under the slider", x + 10, BodyType::Static);
    // The slider first rests on the strip for ten frames, so the push tests sliding along a
    // contact and not a landing. Five frames at 15 would cover 1.5 without friction; 1.2 allows
    // for some.
    Frames(10);
    slider->SetVelocity({15, 0});
    const float from = slider->position().x;
    Frames(5);
    EXPECT_GT(slider->position().x - from, 1.2f) << "slid on along the strip";
}
