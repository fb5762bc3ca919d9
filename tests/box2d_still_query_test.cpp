// The broad phase's query for static and kinematic fixtures only (b2World::QueryStillAABB) skips
// the parts of the tree that hold nothing but dynamic bodies. It must report exactly what the
// full query reports of those bodies, in the same order, however the tree was rebalanced and
// whatever types the bodies took since their fixtures were made.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Collect final : b2QueryCallback {
    bool stillOnly = false;
    std::vector<const b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        if (!stillOnly || f->GetBody()->GetType() != b2_dynamicBody) found.push_back(f);
        return true;
    }
};

TEST(Box2DStillQuery, ReportsWhatTheFullQueryReportsOfStillBodiesInItsOrder) {
    auto world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> where(-20.0f, 20.0f);
    std::uniform_int_distribution<int> type(0, 2);
    std::vector<b2Body*> bodies;
    b2PolygonShape box;
    box.SetAsBox(0.3f, 0.2f);
    auto make = [&]() {
        b2BodyDef def;
        def.type = static_cast<b2BodyType>(type(rng));
        def.position.Set(where(rng), where(rng));
        b2Body* b = world->CreateBody(&def);
        b->CreateFixture(&box, 1.0f);
        bodies.push_back(b);
    };
    for (int i = 0; i < 400; ++i) make();

    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        // Types change under existing fixtures, bodies move (the tree takes them out and puts
        // them back, rotating its nodes), some go and new ones come.
        for (int k = 0; k < 40; ++k) {
            b2Body* b = bodies[rng() % bodies.size()];
            switch (rng() % 4) {
                case 0:
                    b->SetType(static_cast<b2BodyType>(type(rng)));
                    break;
                case 1:
                    b->SetTransform(b2Vec2(where(rng), where(rng)), where(rng));
                    break;
                case 2:
                    b->SetEnabled(!b->IsEnabled());
                    break;
                default: {
                    const size_t i = rng() % bodies.size();
                    world->DestroyBody(bodies[i]);
                    bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
                    make();
                }
            }
        }
        world->Step(0.02f, 8, 3);
        for (int q = 0; q < 10; ++q) {
            const b2Vec2 c(where(rng), where(rng));
            b2AABB area;
            area.lowerBound = c - b2Vec2(4, 3);
            area.upperBound = c + b2Vec2(4, 3);
            Collect all, still;
            all.stillOnly = true;
            world->QueryAABB(&all, area);
            world->QueryStillAABB(&still, area);
            ASSERT_EQ(all.found, still.found) << "round " << round << ", query " << q;
            checked += static_cast<int>(still.found.size());
        }
    }
    EXPECT_GT(checked, 100);  // the queries did meet still bodies
}

}  // namespace
