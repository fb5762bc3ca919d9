// Rays, circle casts and overlaps over layer masks, and shapes that follow their object's scale
// and mirroring.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/edge_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/polygon_collider.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

constexpr uint32_t kBodyLayers = 0xff000000u;  // layers 24-31

struct QueryScene : ::testing::Test {
    World world;
    void SetUp() override {
        Layers::Reset();
        world.AddSystem<PhysicsSystem>();
    }
    void TearDown() override { Layers::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }
    template <class C = BoxCollider>
    C* Shape(const std::string& name, Vec2 at, int layer, GameObject* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->SetLocalPosition(at);
        o->SetLayer(layer);
        return o->AddComponent<C>();
    }
    static std::string Names(const std::vector<RaycastHit>& hits) {
        std::string s;
        for (auto& h : hits) s += (s.empty() ? "" : " ") + h.collider->gameObject()->name();
        return s;
    }
    static std::string Names(const std::vector<Collider*>& list) {
        std::string s;
        for (auto* c : list) s += (s.empty() ? "" : " ") + c->gameObject()->name();
        return s;
    }
};

}  // namespace

TEST_F(QueryScene, RayThroughThreeBodiesReturnsThemNearestFirstAndSkipsOtherLayers) {
    // Made far one first, so the order comes from the distances and not from creation.
    auto* far = Shape<CircleCollider>("Far", {9, 0}, 31);
    far->radius = 0.5f;
    auto* mid = Shape("Mid", {6, 0}, 24);
    mid->isTrigger = true;         // a limb that is a trigger is hit all the same
    Shape("Lane", {4.5f, 0}, 16);  // a ground layer: not on the mask
    auto* nearBox = Shape("Near", {3, 0}, 26);
    world.CreateObject("Rig")->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
    Shape("Behind", {-3, 0}, 24);
    Frames(1);

    auto hits = Physics::RaycastAll({0, 0}, {2, 0}, 20, kBodyLayers);
    EXPECT_EQ(Names(hits), "Near Mid Far");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, nearBox);
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-4f);
    EXPECT_NEAR(hits[0].fraction, 2.5f / 20, 1e-5f);
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-4f);
    EXPECT_NEAR(hits[2].distance, 8.5f, 1e-4f);
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0}, {1, 0}, 5, kBodyLayers)), "Near")
        << "the length counts";
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0}, {1, 0}, 20, 1u << 16)), "Lane");
    EXPECT_EQ(Physics::Raycast({0, 0}, {1, 0}, 20, kBodyLayers).collider, nearBox);
    EXPECT_FALSE(Physics::Raycast({0, 0}, {0, 1}, 20, kBodyLayers));

    // A ray that starts inside a shape hits it at once.
    auto inside = Physics::RaycastAll({3.1f, 0}, {1, 0}, 20, kBodyLayers);
    EXPECT_EQ(Names(inside), "Near Mid Far");
    EXPECT_EQ(inside[0].distance, 0);
}

TEST_F(QueryScene, OverlapsAndCircleCastsKeepToTheMask) {
    Shape("A", {0, 0}, 24)->size = {1, 1};
    Shape<CircleCollider>("B", {1.2f, 0}, 25)->radius = 0.3f;
    Shape("C", {0, 0.2f}, 16);
    auto* edge = Shape<EdgeCollider>("Rail", {0, -2}, 24);
    edge->points = {{-3, 0}, {0, 0.5f}, {3, 0}};
    Frames(1);
    EXPECT_EQ(Names(Physics::OverlapCircleAll({0.6f, 0}, 0.4f, kBodyLayers)), "A B")
        << "in the order they were made";
    EXPECT_EQ(Names(Physics::OverlapCircleAll({0.6f, 0}, 0.4f, 1u << 25)), "B");
    EXPECT_EQ(Names(Physics::OverlapCircleAll({5, 5}, 1, Physics::kAllLayers)), "");
    EXPECT_EQ(Names(Physics::OverlapPointAll({0.1f, 0.1f}, Physics::kAllLayers)), "A C");
    EXPECT_EQ(Names(Physics::OverlapBoxAll({0, -1.6f}, {0.2f, 0.2f}, 45, Physics::kAllLayers)),
              "Rail");

    auto cast = Physics::CircleCastAll({-3, 0}, 0.25f, {1, 0}, 10, kBodyLayers);
    EXPECT_EQ(Names(cast), "A B");
    ASSERT_EQ(cast.size(), 2u);
    EXPECT_NEAR(cast[0].distance, 2.25f, 0.01f) << "the circle's edge meets the box";
    EXPECT_NEAR(cast[0].point.x, -0.5f, 0.01f);
    EXPECT_NEAR(cast[0].normal.x, -1, 1e-3f) << "the box's face, turned towards the cast";
    EXPECT_NEAR(cast[1].distance, 3.65f, 0.01f) << "centres 0.55 apart when they meet";
    EXPECT_EQ(Names(Physics::RaycastAll({-0.2f, -3}, {0, 1}, 5, kBodyLayers)), "Rail A")
        << "edges are solid from both sides";
    EXPECT_EQ(Names(Physics::RaycastAll({-0.2f, 3}, {0, -1}, 5, kBodyLayers)), "A Rail");
}

// A cast that starts over a shape hits it at distance 0, whatever the radius, with or without a
// direction; a cast going nowhere finds exactly what the circle overlaps.
TEST_F(QueryScene, ACircleCastHitsTheShapesItStartsOver) {
    // Each shape alone, 10 apart; the cases give the cast's start relative to the shape's middle.
    Shape("Box", {0, 0}, 24)->size = {1, 1};
    Shape<CircleCollider>("Wheel", {10, 0}, 24)->radius = 0.5f;
    Shape<CapsuleCollider>("Pill", {20, 0}, 24)->size = {0.5f, 1};
    auto* ell = Shape<PolygonCollider>("Ell", {30, 0}, 24);
    ell->points = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}, {-0.5f, 0.5f}};
    Shape<EdgeCollider>("Rail", {40, 0}, 24)->points = {{-1, 0}, {1, 0}};
    Frames(1);
    struct Case {
        const char* shape;
        float at;  // the shape's x
        Vec2 start;
        float radius;
        Vec2 direction;
        float distance;
        bool hit;
        float hitDistance;
    };
    const Vec2 none{0, 0};
    const Case cases[] = {
        // Going nowhere, the middle inside: every radius finds the shape.
        {"Box", 0, {0, 0}, 0.2f, none, Physics::kMaxDistance, true, 0},
        {"Box", 0, {0, 0}, 0.35f, none, Physics::kMaxDistance, true, 0},
        {"Box", 0, {0.1f, 0.2f}, 1.0f, none, 0, true, 0},
        {"Wheel", 10, {0.1f, 0}, 0.35f, none, Physics::kMaxDistance, true, 0},
        {"Pill", 20, {0, 0.3f}, 1.0f, none, Physics::kMaxDistance, true, 0},
        {"Ell", 30, {-0.25f, -0.25f}, 0.35f, none, Physics::kMaxDistance, true, 0},
        // Going nowhere, the middle outside: only the rim reaching the shape counts.
        {"Box", 0, {0.7f, 0}, 0.35f, none, Physics::kMaxDistance, true, 0},
        {"Box", 0, {1.0f, 0}, 0.35f, none, Physics::kMaxDistance, false, 0},
        {"Ell", 30, {0.3f, 0.3f}, 0.2f, none, Physics::kMaxDistance, false, 0},  // the notch
        {"Ell", 30, {0.3f, 0.3f}, 0.35f, none, Physics::kMaxDistance, true, 0},
        {"Rail", 40, {0, 0.1f}, 0.2f, none, Physics::kMaxDistance, true, 0},
        {"Rail", 40, {0, 0.5f}, 0.2f, none, Physics::kMaxDistance, false, 0},
        // Moving: a start inside is still a hit at 0; from outside the rim meets the surface.
        {"Box", 0, {0, 0}, 0.35f, {1, 0}, 5, true, 0},
        {"Wheel", 10, {0, 0}, 1.0f, {0, -1}, 5, true, 0},
        {"Box", 0, {-3, 0}, 0.25f, {1, 0}, 5, true, 2.25f},
        {"Box", 0, {-3, 0}, 0.25f, {1, 0}, 2, false, 0},   // too short
        {"Box", 0, {-3, 0}, 0.25f, {-1, 0}, 5, false, 0},  // away from it
        {"Wheel", 10, {0, 3}, 0.5f, {0, -1}, 5, true, 2},
    };
    for (const Case& c : cases) {
        const Vec2 start{c.at + c.start.x, c.start.y};
        auto hits = Physics::CircleCastAll(start, c.radius, c.direction, c.distance, kBodyLayers);
        SCOPED_TRACE(std::string(c.shape) + " from (" + std::to_string(c.start.x) + ", " +
                     std::to_string(c.start.y) + ") radius " + std::to_string(c.radius));
        EXPECT_EQ(Names(hits), c.hit ? c.shape : "");
        if (c.hit && !hits.empty()) EXPECT_NEAR(hits[0].distance, c.hitDistance, 0.01f);
        // Going nowhere it agrees with the overlap test.
        if (c.direction.SqrLength() == 0)
            EXPECT_EQ(Names(Physics::OverlapCircleAll(start, c.radius, kBodyLayers)),
                      c.hit ? c.shape : "");
    }
    // Two tools side by side under the circle: both, in the order they were made, each time.
    Shape("Left", {60, 0}, 25)->size = {1.2f, 0.8f};
    Shape("Right", {61.1f, 0}, 25)->size = {1.2f, 0.8f};
    Frames(1);
    for (float r : {0.2f, 0.35f, 1.0f})
        EXPECT_EQ(
            Names(Physics::CircleCastAll({60.55f, 0.2f}, r, none, Physics::kMaxDistance, 1u << 25)),
            "Left Right")
            << "radius " << r;
    auto rim = Physics::CircleCastAll({0.7f, 0}, 0.35f, none, Physics::kMaxDistance, kBodyLayers);
    ASSERT_EQ(rim.size(), 1u);
    EXPECT_NEAR(rim[0].point.x, 0.5f, 0.01f) << "where the shape is nearest the middle";
    EXPECT_NEAR(rim[0].normal.x, 1, 1e-3f) << "pointing from the shape to the middle";
}

TEST_F(QueryScene, ShapesFollowScaleAndMirroringOfTheirParents) {
    // A wedge pointing along its object's +x, and a capsule below it; both under one parent.
    struct Case {
        const char* name;
        bool kinematicBody;
    } cases[] = {{"static", false}, {"on a kinematic body", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = world.CreateObject("Parent");
        auto* wedge = Shape<PolygonCollider>("Wedge", {1, 0}, 0, parent);
        wedge->points = {{0, -0.5f}, {1, 0}, {0, 0.5f}};
        if (c.kinematicBody)
            wedge->gameObject()->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
        auto* capsule = Shape<CapsuleCollider>("Capsule", {0, -2}, 0, parent);
        capsule->size = {2, 0.5f};
        capsule->direction = CapsuleDirection::Horizontal;
        Frames(1);
        EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, 2, 1e-4f);
        EXPECT_NEAR(Physics::Raycast({5, -2}, {-1, 0}).point.x, 1, 1e-4f);

        parent->SetLocalScale(Vec2(-1, 1));  // face the other way
        Frames(1);
        EXPECT_NEAR(wedge->gameObject()->position().x, -1, 1e-5f);
        EXPECT_NEAR(Physics::Raycast({-5, 0}, {1, 0}).point.x, -2, 1e-4f)
            << "the tip now points to -x";
        RaycastHit back = Physics::Raycast({5, 0}, {-1, 0});
        EXPECT_NEAR(back.point.x, -1, 1e-4f) << "and the flat back faces +x";
        EXPECT_NEAR(back.normal.x, 1, 1e-4f);
        Bounds b = wedge->bounds();
        EXPECT_NEAR(b.min().x, -2, 1e-5f);
        EXPECT_NEAR(b.max().x, -1, 1e-5f);
        EXPECT_TRUE(wedge->OverlapPoint({-1.2f, 0.1f}));
        EXPECT_FALSE(wedge->OverlapPoint({1.2f, 0.1f}));

        parent->SetLocalScale(Vec2(-2, 2));  // and grow
        Frames(1);
        EXPECT_NEAR(Physics::Raycast({-5, 0}, {1, 0}).point.x, -4, 1e-4f);
        EXPECT_NEAR(Physics::Raycast({5, -4}, {-1, 0}).point.x, 2, 1e-3f)
            << "the capsule's round end, twice as far";
        EXPECT_NEAR(Physics::Raycast({0, 5}, {0, -1}).point.y, -3.5f, 1e-3f)
            << "and twice as thick";
        world.Destroy(parent);
        Frames(1);
    }
}

TEST_F(QueryScene, RaysSeeACapsuleAsItIsAfterItsFieldsChange) {
    // Rays test a capsule's round ends, kept from one query to the next: a new size or offset
    // must show in the next ray, before the step and after it.
    auto* capsule = Shape<CapsuleCollider>("Capsule", {0, 0}, 0);
    capsule->gameObject()->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
    capsule->size = {2, 0.5f};
    capsule->direction = CapsuleDirection::Horizontal;
    Frames(1);
    EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, 1, 1e-4f);
    capsule->size = {1.5f, 0.5f};
    EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, 0.75f, 1e-4f) << "before the step";
    Frames(1);
    EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, 0.75f, 1e-4f) << "after it";
    capsule->offset = {0.5f, 0};
    Frames(1);
    EXPECT_NEAR(Physics::Raycast({5, 0}, {-1, 0}).point.x, 1.25f, 1e-4f) << "moved on its object";
    EXPECT_NEAR(Physics::Raycast({0.5f, 5}, {0, -1}).point.y, 0.25f, 1e-4f);
}

TEST_F(QueryScene, AnAnimatedLimbLeftAloneIsFoundWhereItGrewAndMoved) {
    // An animated limb with nothing near leaves the simulation's broad phase and is filed in a
    // tree of its own, whose boxes must follow the shape when it grows or moves.
    GameObject* parent = world.CreateObject("Parent");
    auto* limb = Shape<BoxCollider>("Limb", {0, 0}, 0, parent);
    limb->size = {1, 1};
    limb->gameObject()->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
    Frames(40);
    EXPECT_FALSE(Physics::Raycast({5, 0.7f}, {-1, 0}).collider);
    parent->SetLocalScale(Vec2(1.5f, 1.5f));
    Frames(1);
    EXPECT_NEAR(Physics::Raycast({5, 0.7f}, {-1, 0}).point.x, 0.75f, 1e-4f) << "grown";
    for (int i = 1; i <= 10; ++i) {  // walked off a little at a time
        parent->SetLocalPosition(Vec2(0.03f * static_cast<float>(i), 0));
        Frames(1);
    }
    EXPECT_NEAR(Physics::Raycast({5, 0.7f}, {-1, 0}).point.x, 1.05f, 1e-4f) << "moved";
    EXPECT_NEAR(Physics::Raycast({1, -5}, {0, 1}).point.y, -0.75f, 1e-4f) << "at its new end";
}

TEST_F(QueryScene, ConcavePolygonsAreSolidOnlyWhereTheyAre) {
    // An L: the notch at the top right is empty.
    auto* l = Shape<PolygonCollider>("L", {0, 0}, 0);
    l->points = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    Frames(1);
    EXPECT_NEAR(Physics::Raycast({5, 1.5f}, {-1, 0}).point.x, 1, 1e-4f);
    EXPECT_NEAR(Physics::Raycast({5, 0.5f}, {-1, 0}).point.x, 2, 1e-4f);
    EXPECT_TRUE(Physics::OverlapPoint({0.5f, 1.5f}, Physics::kAllLayers));
    EXPECT_FALSE(Physics::OverlapPoint({1.5f, 1.5f}, Physics::kAllLayers));
    l->gameObject()->SetLocalScale(Vec2(-1, 1));
    Frames(1);
    EXPECT_TRUE(Physics::OverlapPoint({-0.5f, 1.5f}, Physics::kAllLayers));
    EXPECT_FALSE(Physics::OverlapPoint({-1.5f, 1.5f}, Physics::kAllLayers));
}

TEST_F(QueryScene, AGroundLayersQuerySeesWhatIsOnItNow) {
    // A lane's ground is static; queries of layers with static colliders only are answered from
    // a list kept per layer, which must follow every way a collider comes onto a layer, leaves
    // it, moves, or stops being static.
    constexpr uint32_t kLane = 1u << 16;
    auto ask = [] { return Names(Physics::OverlapBoxAll({0, 0}, {4, 2}, 0, kLane)); };
    auto* lane = Shape("Lane", {0, 0}, 16);
    auto* far = Shape("Far", {30, 0}, 16);
    auto* other = Shape("Other", {0, 0.2f}, 17);
    GameObject* mover = Shape("Mover", {20, 0}, 16)->gameObject();
    auto* moverBody = mover->AddComponent<Rigidbody>();
    moverBody->SetBodyType(BodyType::Static);
    Frames(1);
    EXPECT_EQ(ask(), "Lane");

    other->gameObject()->SetLayer(16);  // between steps, before the physics has seen it
    EXPECT_EQ(ask(), "Lane Other");
    Frames(1);
    EXPECT_EQ(ask(), "Lane Other");
    lane->gameObject()->SetLayer(17);
    EXPECT_EQ(ask(), "Other");

    far->gameObject()->SetLocalPosition(Vec2(1, 0));  // a static collider carried over
    Frames(1);
    EXPECT_EQ(ask(), "Far Other");

    moverBody->SetBodyType(BodyType::Kinematic);  // no longer static, and parked soon
    Frames(30);
    mover->SetLocalPosition(Vec2(-1.5f, 0));
    Frames(1);
    EXPECT_EQ(ask(), "Far Other Mover");
    moverBody->SetBodyType(BodyType::Dynamic);  // falls out of the box
    Frames(40);
    EXPECT_EQ(ask(), "Far Other");
    mover->SetLocalPosition(Vec2(-1.5f, 0));
    Physics::SyncTransforms();
    EXPECT_EQ(ask(), "Far Other Mover") << "a moving collider on the layer, between steps";

    world.Destroy(other->gameObject());
    world.Destroy(mover);
    Frames(1);
    EXPECT_EQ(ask(), "Far");
    Shape("Late", {-1, 0}, 16);  // made since the last step
    EXPECT_EQ(ask(), "Far Late");
}
