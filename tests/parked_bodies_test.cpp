// The boxes of parked bodies: filed by layer, found by box and ray, following their bodies as they
// move and turn (a skipped box update must never leave a shape outside the box the tree keeps),
// and gone when the body comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/parked_bodies.h"

using namespace engine;

namespace {

// A fixture's layer is kept in its user data.
int LayerInUserData(const b2Fixture* f) {
    return static_cast<int>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

struct Yard {
    b2World world{b2Vec2(0, 0)};
    ParkedBodies parked{&LayerInUserData};

    // A kinematic body at `at` with a 1 x 0.5 box on layer `boxLayer` and a disc of 0.2 at
    // (1, 0) on layer `discLayer`.
    b2Body* Body(b2Vec2 at, int boxLayer, int discLayer) {
        b2BodyDef d;
        d.type = b2_kinematicBody;
        d.position = at;
        b2Body* b = world.CreateBody(&d);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.25f);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.userData.pointer = static_cast<uintptr_t>(boxLayer);
        b->CreateFixture(&fd);
        b2CircleShape disc;
        disc.m_p.Set(1, 0);
        disc.m_radius = 0.2f;
        fd.shape = &disc;
        fd.userData.pointer = static_cast<uintptr_t>(discLayer);
        b->CreateFixture(&fd);
        return b;
    }

    // The parked fixtures of `layers` whose boxes overlap the box around p.
    std::vector<const b2Fixture*> At(b2Vec2 p, uint32_t layers = ~0u, float half = 0.01f) {
        std::vector<const b2Fixture*> found;
        auto report = [&found](b2Fixture* f) {
            found.push_back(f);
            return true;
        };
        b2AABB box;
        box.lowerBound = p - b2Vec2(half, half);
        box.upperBound = p + b2Vec2(half, half);
        parked.Query(box, layers, report);
        return found;
    }
};

const b2Fixture* Disc(const b2Body* b) {
    return b->GetFixtureList();  // Box2D lists the last fixture made first
}
const b2Fixture* Box(const b2Body* b) {
    return b->GetFixtureList()->GetNext();
}

}  // namespace

TEST(ParkedBodies, FilesEachFixtureUnderItsLayerUntilUnparked) {
    Yard yard;
    b2Body* a = yard.Body({0, 0}, 3, 5);
    b2Body* b = yard.Body({10, 0}, 3, 3);
    ParkedBodies::Proxies pa, pb;
    yard.parked.Park(*a, pa);
    yard.parked.Park(*b, pb);
    EXPECT_EQ(pa.size(), 2u);
    EXPECT_EQ(yard.parked.count(3), 3);
    EXPECT_EQ(yard.parked.count(5), 1);
    EXPECT_EQ(yard.parked.layers(), (1u << 3) | (1u << 5));

    // A query looks only at the layers it is given.
    EXPECT_EQ(yard.At({0, 0}), std::vector<const b2Fixture*>{Box(a)});
    EXPECT_EQ(yard.At({1, 0}), std::vector<const b2Fixture*>{Disc(a)});
    EXPECT_TRUE(yard.At({1, 0}, 1u << 3).empty());
    EXPECT_EQ(yard.At({11, 0}, 1u << 3), std::vector<const b2Fixture*>{Disc(b)});

    // A report that says stop ends the walk over every layer.
    int reports = 0;
    auto stop = [&reports](b2Fixture*) {
        ++reports;
        return false;
    };
    b2AABB all;
    all.lowerBound.Set(-5, -5);
    all.upperBound.Set(15, 5);
    EXPECT_FALSE(yard.parked.Query(all, ~0u, stop));
    EXPECT_EQ(reports, 1);

    yard.parked.Unpark(pa);
    EXPECT_TRUE(pa.empty());
    EXPECT_TRUE(yard.At({0, 0}).empty());
    EXPECT_TRUE(yard.At({1, 0}).empty());
    EXPECT_EQ(yard.parked.layers(), 1u << 3);
    EXPECT_EQ(yard.parked.count(3), 2);
    EXPECT_EQ(yard.At({10, 0}).size(), 1u);
}

TEST(ParkedBodies, RaysFindTheFixturesOfTheirLayers) {
    Yard yard;
    b2Body* a = yard.Body({0, 0}, 3, 5);
    ParkedBodies::Proxies pa;
    yard.parked.Park(*a, pa);
    struct Case {
        uint32_t layers;
        std::vector<const b2Fixture*> hits;
    };
    for (const Case& c : {Case{~0u, {Box(a), Disc(a)}}, Case{1u << 5, {Disc(a)}}, Case{1u, {}}}) {
        std::vector<const b2Fixture*> hits;
        auto cast = [&hits](const b2RayCastInput& in, b2Fixture* f, int child) {
            b2RayCastOutput out;
            if (f->RayCast(&out, in, child)) hits.push_back(f);
            return in.maxFraction;  // every hit, not only the nearest
        };
        b2RayCastInput ray;
        ray.p1.Set(-3, 0);
        ray.p2.Set(3, 0);
        ray.maxFraction = 1;
        yard.parked.RayCast(ray, c.layers, cast);
        std::sort(hits.begin(), hits.end());
        std::vector<const b2Fixture*> want = c.hits;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(hits, want) << "layers " << c.layers;
    }
}

// Walks, turns and jumps of a parked body: after every placing, each of its shapes lies inside
// the box the tree keeps for it (a query of any corner of the shape's true box finds it), and
// nothing is found where it was before a jump.
TEST(ParkedBodies, BoxesFollowTheirBodyThroughSmallAndLargeMoves) {
    Yard yard;
    b2Body* a = yard.Body({0, 0}, 2, 2);
    ParkedBodies::Proxies pa;
    yard.parked.Park(*a, pa);
    const float dt = 0.02f;
    auto holdsShapes = [&](int step) {
        for (const b2Fixture* f = a->GetFixtureList(); f; f = f->GetNext()) {
            b2AABB truth;
            f->GetShape()->ComputeAABB(&truth, a->GetTransform(), 0);
            for (b2Vec2 corner : {truth.lowerBound, truth.upperBound,
                                  b2Vec2(truth.lowerBound.x, truth.upperBound.y),
                                  b2Vec2(truth.upperBound.x, truth.lowerBound.y)}) {
                auto found = yard.At(corner, ~0u, 0.0f);
                if (std::find(found.begin(), found.end(), f) == found.end()) {
                    ADD_FAILURE() << "step " << step << ": a shape's corner (" << corner.x << ", "
                                  << corner.y << ") lies outside its parked box";
                    return false;
                }
            }
        }
        return true;
    };
    // A walk with a swaying turn, as an animated limb moves, with its velocity set as the step
    // sets a parked body's (the tree is stretched along it).
    float angle = 0;
    for (int step = 0; step < 400; ++step) {
        const b2Vec2 v(1.5f, 0.3f * std::sin(step * 0.1f));
        const float turn = 0.08f * std::sin(step * 0.23f);
        a->SetLinearVelocity(v);
        a->SetTransform(a->GetPosition() + dt * v, angle += turn);
        yard.parked.Place(*a, dt, pa);
        if (!holdsShapes(step)) return;
    }
    // A jump leaves nothing behind.
    const b2Vec2 before = a->GetPosition();
    a->SetLinearVelocity(b2Vec2_zero);
    a->SetTransform(before + b2Vec2(30, 0), angle);
    yard.parked.Place(*a, dt, pa);
    EXPECT_TRUE(yard.At(before, ~0u, 0.6f).empty());
    EXPECT_TRUE(holdsShapes(400));

    // A shape grown in place is found where it now reaches once its boxes are forgotten.
    auto* disc = static_cast<b2CircleShape*>(a->GetFixtureList()->GetShape());
    disc->m_radius = 1.5f;
    yard.parked.ForgetBoxes(pa);
    yard.parked.Place(*a, dt, pa);
    EXPECT_TRUE(holdsShapes(401));
}
