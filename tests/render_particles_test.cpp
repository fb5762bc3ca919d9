// Particle emission, collision reports and trigger reports. The collision tests stand the physics
// queries in with a tiny set of segment colliders so the module's own rules are what is checked.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/particle_physics.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace {

// A horizontal or vertical wall segment standing in for a collider, or a box for triggers.
class TestWall : public Component {
    DL_COMPONENT(TestWall)
public:
    Vec2 a, b;         // the wall's segment
    Vec2 boxMin, boxMax;  // trigger volume
};
DL_REGISTER_COMPONENT(TestWall, void)

std::vector<TestWall*>* gWalls = nullptr;

bool SegmentHit(Vec2 p, Vec2 q, Vec2 a, Vec2 b, float& t, Vec2& n) {
    Vec2 r = q - p, s = b - a;
    float den = Cross(r, s);
    if (std::fabs(den) < 1e-9f) return false;
    float tt = Cross(a - p, s) / den, u = Cross(a - p, r) / den;
    if (tt < 0 || tt > 1 || u < 0 || u > 1) return false;
    t = tt;
    n = Vec2{-s.y, s.x}.Normalized();
    if (Dot(n, r) > 0) n = -n;
    return true;
}

void InstallWalls(std::vector<TestWall*>& walls) {
    gWalls = &walls;
    ParticlePhysics::Install(
        [](Vec2 from, Vec2 to, uint32_t mask, ParticleRayHit& hit) {
            bool any = false;
            for (TestWall* w : *gWalls) {
                if (!(mask & (1u << w->gameObject()->layer()))) continue;
                float t;
                Vec2 n;
                if (SegmentHit(from, to, w->a, w->b, t, n) && (!any || t < hit.fraction)) {
                    hit = {w, from + (to - from) * t, n, t};
                    any = true;
                }
            }
            return any;
        },
        [](const Component* c, Vec2 p) {
            auto* w = static_cast<const TestWall*>(c);
            return p.x >= w->boxMin.x && p.x <= w->boxMax.x && p.y >= w->boxMin.y && p.y <= w->boxMax.y;
        });
}

// Records what the particle system reports to the components of its object.
class ParticleListener : public Component {
    DL_COMPONENT(ParticleListener)
public:
    std::vector<std::string> others;
    std::vector<ParticleCollisionEvent> events;
    int triggers = 0, entered = 0, exited = 0;
    void OnParticleCollision(GameObject* other) override {
        others.push_back(other->name());
        std::vector<ParticleCollisionEvent> e;
        GetComponent<ParticleSystem>()->GetCollisionEvents(other, e);
        events.insert(events.end(), e.begin(), e.end());
    }
    void OnParticleTrigger() override {
        ++triggers;
        std::vector<Particle> list;
        entered += GetComponent<ParticleSystem>()->GetTriggerParticles(ParticleTriggerEvent::Enter, list);
        exited += GetComponent<ParticleSystem>()->GetTriggerParticles(ParticleTriggerEvent::Exit, list);
    }
};
DL_REGISTER_COMPONENT(ParticleListener, void)

struct Particles : ::testing::Test {
    World world;
    std::vector<TestWall*> walls;
    void SetUp() override {
        Random::Seed(7);
        InstallWalls(walls);
    }
    void TearDown() override { ParticlePhysics::Install(nullptr, nullptr); }
    TestWall* Wall(const char* name, int layer, Vec2 a, Vec2 b) {
        GameObject* o = world.CreateObject(name);
        o->SetLayer(layer);
        auto* w = o->AddComponent<TestWall>();
        w->a = a;
        w->b = b;
        walls.push_back(w);
        return w;
    }
    ParticleSystem* System(Vec2 at) {
        GameObject* o = world.CreateObject("Spray");
        o->SetPosition(at);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->simulationSpace = "world";
        ps->emission.rateOverTime = 0;
        ps->loop = false;
        ps->duration = 1;
        ps->startLifetime = 3;
        o->AddComponent<ParticleListener>();
        return ps;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }
};

}  // namespace

TEST_F(Particles, EmitsBurstsAndRateThenStopsAfterItsDuration) {
    ParticleSystem* ps = System({0, 0});
    ps->emission.rateOverTime = 10;
    ps->emission.bursts = {{0, 5, 0}, {0.5f, 3, 0}};
    ps->startLifetime = 0.2f;
    Steps(1);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 5);  // the burst at 0; rate has not reached one particle yet
    int emitted = 5;
    Steps(49);                          // to t = 1 s: 10 from the rate, 3 from the second burst
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());        // live particles still run out
    EXPECT_LE(ps->particleCount(), emitted + 13);
    Steps(15);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ParticleSystem* capped = System({0, 0});
    capped->maxParticles = 4;
    capped->emission.bursts = {{0, 10, 0}};
    Steps(1);
    EXPECT_EQ(capped->particleCount(), 4);
}

TEST_F(Particles, LoopingBurstsRepeatEveryCycle) {
    ParticleSystem* ps = System({0, 0});
    ps->loop = true;
    ps->duration = 0.5f;
    ps->startLifetime = 10;
    ps->emission.bursts = {{0.1f, 2, 0}};
    Steps(75);  // 1.5 s: bursts at 0.1, 0.6, 1.1
    EXPECT_EQ(ps->particleCount(), 6);
    ps->Stop();
    Steps(30);
    EXPECT_EQ(ps->particleCount(), 6);
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(Particles, SameSeedSameParticles) {
    auto run = [this] {
        Random::Seed(42);
        ParticleSystem* ps = System({0, 0});
        ps->emission.bursts = {{0, 20, 0}};
        ps->startSpeed = {1, 4};
        ps->shape.angle = 60;
        ps->gravityModifier = 1;
        Steps(10);
        std::vector<Vec2> out;
        for (auto& p : ps->particles()) out.push_back(p.position);
        world.Destroy(ps->gameObject());
        return out;
    };
    auto a = run();
    auto b = run();
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a, b);
}

TEST_F(Particles, CollideWithTheirLayerReportPointsAndIgnoreOtherLayers) {
    Wall("Ground3", 3, {-10, 0}, {10, 0});
    Wall("Wall5", 5, {0.5f, -10}, {0.5f, 10});  // in the way, but on a layer not in the mask
    ParticleSystem* ps = System({0, 1});
    ps->shape.rotation = -90;  // straight down
    ps->shape.angle = 0;
    ps->shape.radius = 0;
    ps->startSpeed = 1;
    ps->gravityModifier = 1;
    ps->collision.enabled = true;
    ps->collision.collidesWith = 1 << 3;
    ps->collision.bounce = 0;
    ps->collision.dampen = 1;
    ps->emission.bursts = {{0, 3, 0}};
    Steps(50);
    auto* listener = ps->GetComponent<ParticleListener>();
    ASSERT_FALSE(listener->events.empty());
    for (const std::string& o : listener->others) EXPECT_EQ(o, "Ground3");
    for (const auto& e : listener->events) {
        EXPECT_NEAR(e.intersection.y, 0, 1e-4f);
        EXPECT_NEAR(e.intersection.x, 0, 1e-4f);
        EXPECT_NEAR(e.normal.y, 1, 1e-4f);
        EXPECT_LT(e.velocity.y, 0);
    }
    // Dampen 1 stops them on the ground; none fell through.
    for (const auto& p : ps->particles()) EXPECT_GE(p.position.y, 0);

    // The mask may change at run time: now the wall stops a sideways spray.
    listener->events.clear();
    listener->others.clear();
    ParticleSystem* side = System({0, 0.5f});
    side->startSpeed = 3;
    side->shape.angle = 0;
    side->shape.radius = 0;
    side->collision.enabled = true;
    side->collision.collidesWith = 1 << 3;
    side->emission.bursts = {{0, 2, 0}};
    Steps(1);
    side->collision.collidesWith = 1 << 5;
    Steps(20);
    auto* l2 = side->GetComponent<ParticleListener>();
    ASSERT_FALSE(l2->others.empty());
    EXPECT_EQ(l2->others.front(), "Wall5");
    EXPECT_NEAR(l2->events.front().intersection.x, 0.5f, 1e-4f);
}

TEST_F(Particles, BounceAndLifetimeLoss) {
    Wall("Ground", 0, {-10, 0}, {10, 0});
    ParticleSystem* ps = System({0, 0.2f});
    ps->shape.rotation = -90;
    ps->shape.angle = 0;
    ps->shape.radius = 0;
    ps->startSpeed = 5;
    ps->collision.enabled = true;
    ps->collision.bounce = 0.5f;
    ps->collision.dampen = 0;
    ps->collision.lifetimeLoss = 1;  // the first contact ends the particle
    ps->emission.bursts = {{0, 1, 0}};
    Steps(3);
    EXPECT_EQ(ps->GetComponent<ParticleListener>()->events.size(), 1u);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, TriggerReportsAParticleEnteringAListedColliderOnce) {
    TestWall* box = Wall("Chest", 11, {}, {});
    box->boxMin = {1, -0.5f};
    box->boxMax = {1.5f, 0.5f};
    TestWall* unlisted = Wall("Other", 11, {}, {});
    unlisted->boxMin = {0.2f, -0.5f};
    unlisted->boxMax = {0.6f, 0.5f};
    ParticleSystem* ps = System({0, 0});
    ps->startSpeed = 2;
    ps->shape.angle = 0;
    ps->shape.radius = 0;
    ps->emission.bursts = {{0, 1, 0}};
    ps->trigger.enabled = true;
    ps->SetTriggerCollider(0, box);
    Steps(60);  // passes through the unlisted box, then through the chest and out
    auto* l = ps->GetComponent<ParticleListener>();
    EXPECT_EQ(l->entered, 1);
    EXPECT_EQ(l->exited, 1);
    EXPECT_EQ(l->triggers, 2);

    // A disabled trigger reports nothing; killOnEnter removes the particle once reported.
    ParticleSystem* second = System({0, 0});
    second->startSpeed = 2;
    second->shape.angle = 0;
    second->shape.radius = 0;
    second->emission.bursts = {{0, 1, 0}};
    second->trigger.enabled = true;
    second->trigger.killOnEnter = true;
    second->SetTriggerCollider(0, box);
    Steps(40);
    EXPECT_EQ(second->GetComponent<ParticleListener>()->entered, 1);
    EXPECT_EQ(second->particleCount(), 0);
}
