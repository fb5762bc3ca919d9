// Particle emission, collision reports and trigger reports. Layer collisions and triggers run
// against the physics layer's colliders; bounce and lifetime rules use a stand-in wall so the
// module's own arithmetic is what is checked.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/edge_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/render/particle_bursts.h"
#include "engine/render/particle_physics.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace {

// A wall segment standing in for a collider.
class TestWall : public Component {
    DL_COMPONENT(TestWall)
  public:
    Vec2 a, b;  // the wall's segment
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
        [](const Component*, Vec2) { return false; });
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
        entered +=
            GetComponent<ParticleSystem>()->GetTriggerParticles(ParticleTriggerEvent::Enter, list);
        exited +=
            GetComponent<ParticleSystem>()->GetTriggerParticles(ParticleTriggerEvent::Exit, list);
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
    void TearDown() override { ParticlePhysics::Restore(); }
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
    // A system whose particles leave in one straight line (the shape's x axis) at the speed.
    ParticleSystem* Beam(Vec2 at, float speed) {
        ParticleSystem* ps = System(at);
        ps->shape.angle = 0;
        ps->shape.radius = 0;
        ps->startSpeed = speed;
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
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_EQ(ps->particleCount(), 5);  // the burst at 0; rate has not reached one particle yet
    int emitted = 5;
    Steps(49);  // to t = 1 s: 10 from the rate, 3 from the second burst
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsPlaying());  // live particles still run out
    EXPECT_LE(ps->particleCount(), emitted + 13);
    Steps(15);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsPlaying());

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
    EXPECT_FALSE(ps->IsEmitting());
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

namespace {
// Runs a piece of a test in the next fixed step, once.
class FixedStepProbe : public Component {
    DL_COMPONENT(FixedStepProbe)
  public:
    std::function<void()> body;
    void OnFixedUpdate() override {
        if (body) std::exchange(body, nullptr)();
    }
};
DL_REGISTER_COMPONENT(FixedStepProbe, void)

struct PhysicsParticles : Particles {
    void InFixedStep(std::function<void()> body) {
        auto* probe = world.CreateObject("Probe")->AddComponent<FixedStepProbe>();
        probe->body = std::move(body);
        for (int i = 0; i < 3 && probe->body; ++i) Steps(1);
        EXPECT_FALSE(probe->body) << "no fixed step ran";
    }
    void SetUp() override {
        Particles::SetUp();
        ParticlePhysics::Restore();  // the physics layer's own queries
        world.AddSystem<PhysicsSystem>();
    }
    BoxCollider* Box(const char* name, int layer, Vec2 center, Vec2 size, bool trigger = false) {
        GameObject* o = world.CreateObject(name);
        o->SetLayer(layer);
        o->SetPosition(center);
        auto* b = o->AddComponent<BoxCollider>();
        b->size = size;
        b->isTrigger = trigger;
        return b;
    }
};
}  // namespace

TEST_F(PhysicsParticles, CollideWithTheirLayerReportPointsAndIgnoreOtherLayers) {
    Box("Ground3", 3, {0, -0.5f}, {20, 1});        // top at y 0
    Box("Wall5", 5, {0.6f, 0}, {0.2f, 20});        // in the way, on a layer not in the mask
    Box("Sensor", 3, {0, 0.5f}, {4, 0.2f}, true);  // a trigger on the mask: particles pass it
    ParticleSystem* ps = Beam({0, 1}, 1);
    ps->shape.rotation = -90;  // straight down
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
        EXPECT_NEAR(e.intersection.y, 0, 1e-3f);
        EXPECT_NEAR(e.intersection.x, 0, 1e-3f);
        EXPECT_NEAR(e.normal.y, 1, 1e-3f);
        EXPECT_LT(e.velocity.y, 0);
    }
    for (const auto& p : ps->particles()) EXPECT_GE(p.position.y, -1e-3f);  // none fell through

    // The mask may change at run time: now the wall stops a sideways spray.
    ParticleSystem* side = Beam({0, 0.5f}, 3);
    side->collision.enabled = true;
    side->collision.collidesWith = 1 << 3;
    side->emission.bursts = {{0, 2, 0}};
    Steps(1);
    side->collision.collidesWith = 1 << 5;
    Steps(20);
    auto* l2 = side->GetComponent<ParticleListener>();
    ASSERT_FALSE(l2->others.empty());
    EXPECT_EQ(l2->others.front(), "Wall5");
    EXPECT_NEAR(l2->events.front().intersection.x, 0.5f, 1e-3f);
    EXPECT_NEAR(l2->events.front().normal.x, -1, 1e-3f);
}

TEST_F(PhysicsParticles, TriggerReportsAParticleEnteringAListedColliderOnce) {
    BoxCollider* chest = Box("Chest", 11, {1.25f, 0}, {0.5f, 1}, true);
    Box("Other", 11, {0.4f, 0}, {0.4f, 1}, true);  // not listed: passing it reports nothing
    ParticleSystem* ps = Beam({0, 0}, 2);
    ps->emission.bursts = {{0, 1, 0}};
    ps->trigger.enabled = true;
    ps->SetTriggerCollider(0, chest);
    EXPECT_EQ(ps->GetTriggerCollider(0), chest);
    Steps(60);  // through the other box, into the chest and out again
    auto* l = ps->GetComponent<ParticleListener>();
    EXPECT_EQ(l->entered, 1);
    EXPECT_EQ(l->exited, 1);
    EXPECT_EQ(l->triggers, 2);

    // killOnEnter removes the particle once it has been reported; a disabled trigger reports
    // nothing.
    ParticleSystem* second = Beam({0, 0}, 2);
    second->emission.bursts = {{0, 2, 0}};
    second->trigger.enabled = true;
    second->trigger.killOnEnter = true;
    second->SetTriggerCollider(0, chest);
    Steps(40);
    EXPECT_EQ(second->GetComponent<ParticleListener>()->entered, 2);
    EXPECT_EQ(second->particleCount(), 0);

    ParticleSystem* off = System({0, 0});
    off->startSpeed = 2;
    off->emission.bursts = {{0, 1, 0}};
    off->SetTriggerCollider(0, chest);
    Steps(40);
    EXPECT_EQ(off->GetComponent<ParticleListener>()->triggers, 0);
}

TEST_F(Particles, BounceAndLifetimeLoss) {
    Wall("Ground", 0, {-10, 0}, {10, 0});
    ParticleSystem* ps = Beam({0, 0.2f}, 5);
    ps->shape.rotation = -90;
    ps->collision.enabled = true;
    ps->collision.bounce = 0.5f;
    ps->collision.dampen = 0;
    ps->collision.lifetimeLoss = 1;  // the first contact ends the particle
    ps->emission.bursts = {{0, 1, 0}};
    Steps(3);
    EXPECT_EQ(ps->GetComponent<ParticleListener>()->events.size(), 1u);
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(Particles, CollisionEventsLeaveOutAColliderRemovedSinceTheStep) {
    TestWall* ground = Wall("Ground", 0, {-10, 0}, {10, 0});
    ParticleSystem* ps = Beam({0, 0.2f}, 5);
    ps->shape.rotation = -90;
    ps->collision.enabled = true;
    ps->emission.bursts = {{0, 1, 0}};
    auto* listener = ps->GetComponent<ParticleListener>();
    for (int i = 0; i < 10 && listener->events.empty(); ++i) Steps(1);
    ASSERT_EQ(listener->events.size(), 1u);
    EXPECT_EQ(listener->events[0].collider, ground);
    GameObject* groundObject = ground->gameObject();
    std::vector<ParticleCollisionEvent> events;
    ASSERT_EQ(ps->GetCollisionEvents(groundObject, events), 1);
    // Removed in a frame without a fixed step: the hit is still on record, its collider is not.
    walls.clear();
    world.Destroy(ground);
    world.Frame(0.001f);
    EXPECT_EQ(ps->GetCollisionEvents(groundObject, events), 0);
}

TEST_F(PhysicsParticles, ASprayCastAtOnceMeetsWhatOneRayPerParticleMeets) {
    // A lane-long strip, a turned crate, a ball, a slope and a pill (a box and two discs that
    // overlap: a step from inside one piece passes the whole pill) on the mask; a sensor on the
    // mask and a wall off it, which particles pass.
    BoxCollider* ground = Box("Ground", 3, {0, -0.06f}, {4000, 0.12f});
    BoxCollider* crate = Box("Crate", 3, {1, 0.5f}, {0.6f, 0.4f});
    crate->gameObject()->SetRotation(30);
    GameObject* ballObject = world.CreateObject("Ball");
    ballObject->SetLayer(3);
    ballObject->SetPosition(Vec2(-1, 0.6f));
    ballObject->AddComponent<CircleCollider>()->radius = 0.3f;
    GameObject* slopeObject = world.CreateObject("Slope");
    slopeObject->SetLayer(3);
    slopeObject->AddComponent<EdgeCollider>()->points = {{-2, 1.2f}, {-1.2f, 1.6f}};
    GameObject* pillObject = world.CreateObject("Pill");
    pillObject->SetLayer(3);
    pillObject->SetPosition(Vec2(1.8f, 1.3f));
    pillObject->AddComponent<CapsuleCollider>()->size = {0.5f, 1.2f};
    Box("Sensor", 3, {0, 1}, {1, 0.3f}, true);
    Box("Wall5", 5, {0.2f, 0.3f}, {0.1f, 2});

    std::vector<ParticleSegment> steps;
    for (int i = 0; i < 1500; ++i) {
        Vec2 from{Random::Range(-2.5f, 2.5f), Random::Range(-0.5f, 2.0f)};
        float angle = Random::Range(0.0f, 360.0f) * kDeg2Rad;
        float length = Random::Range(0.01f, 0.8f);
        steps.push_back({from, from + Vec2{std::cos(angle), std::sin(angle)} * length});
    }
    // Compared within a fixed step, where the sprays of the step share their colliders: a
    // small spray first, then the whole sample, then again once the ball is gone mid-step.
    auto compare = [&steps](std::map<std::string, int>& met) {
        std::vector<ParticleRayHit> together;
        ParticlePhysics::CastAll(steps, 1u << 3, together);
        ASSERT_EQ(together.size(), steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            ParticleRayHit alone;
            bool hit = ParticlePhysics::Cast(steps[i].from, steps[i].to, 1u << 3, alone);
            ASSERT_EQ(together[i].collider, hit ? alone.collider : nullptr) << i;
            if (!hit) continue;
            met[alone.collider->gameObject()->name()] += 1;
            EXPECT_NEAR(together[i].fraction, alone.fraction, 1e-4f) << i;
            EXPECT_NEAR(together[i].point.x, alone.point.x, 1e-3f) << i;
            EXPECT_NEAR(together[i].point.y, alone.point.y, 1e-3f) << i;
            EXPECT_NEAR(Dot(together[i].normal.Normalized(), alone.normal.Normalized()), 1, 1e-3f)
                << i;
        }
    };
    std::map<std::string, int> met, afterBall;
    InFixedStep([&] {
        std::vector<ParticleRayHit> first;
        ParticlePhysics::CastAll({{{0, 0.1f}, {0.1f, -0.1f}}}, 1u << 3, first);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].collider, ground);
        compare(met);
        world.DestroyComponentImmediate(ballObject->GetComponent<CircleCollider>());
        compare(afterBall);
    });
    for (const char* name : {"Ground", "Crate", "Ball", "Slope", "Pill"})
        EXPECT_GT(met[name], 0) << name << " was never met: the sample misses it";
    EXPECT_EQ(met.count("Sensor") + met.count("Wall5"), 0u);
    EXPECT_EQ(afterBall.count("Ball"), 0u);
    EXPECT_GT(afterBall["Ground"], 0);
}

namespace {
// A hit effect as content would make it: a burst of droplets and, below it, a puff.
GameObject* HitEffect(World& world, const char* name, int droplets, int limit) {
    GameObject* o = world.CreateObject(name);
    auto setUp = [&](GameObject* at, int count) {
        auto* ps = at->AddComponent<ParticleSystem>();
        ps->playOnAwake = false;  // the original stays idle; its copies play
        ps->simulationSpace = "world";
        ps->loop = false;
        ps->duration = 0.5f;
        ps->startLifetime = 0.3f;
        ps->startSpeed = 0.5f;
        ps->stopAction = "destroy";
        ps->maxParticles = limit;
        ps->emission.rateOverTime = 0;
        ps->emission.bursts = {{0, count, 0}};
        ps->Stop();  // it began to play when it was added
        return ps;
    };
    setUp(o, droplets);
    setUp(world.CreateObject("Puff", o), 2);
    return o;
}
int ParticlesNear(GameObject* copy, Vec2 at) {
    int n = 0;
    for (auto* ps : copy->GetComponentsInChildren<ParticleSystem>())
        for (const Particle& p : ps->particles())
            if ((p.position - at).Length() < 0.3f) ++n;
    return n;
}
}  // namespace

TEST_F(Particles, HitBurstsShareACopyOfTheirVariantUntilItIsFullAndTheCopyGoesWhenSpent) {
    GameObject* effect = HitEffect(world, "Spray", 5, 12);
    ASSERT_TRUE(ParticleBursts::Shareable(effect));
    GameObject* a = ParticleBursts::Play(effect, Vec3(1, 0, 0), 0);
    GameObject* b = ParticleBursts::Play(effect, Vec3(5, 0, 0), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ParticlesNear(a, {1, 0}), 7) << "each hit's burst where it was fired";
    EXPECT_EQ(ParticlesNear(a, {5, 0}), 7);
    GameObject* c = ParticleBursts::Play(effect, Vec3(9, 0, 0), 0);
    EXPECT_NE(c, a) << "ten droplets and five more pass the limit of 12: a new copy";
    EXPECT_EQ(ParticlesNear(c, {9, 0}), 7);
    GameObject* d = ParticleBursts::Play(effect, Vec3(0, 0, 0), 1);
    EXPECT_NE(d, a);
    EXPECT_NE(d, c);
    Steps(1);
    EXPECT_EQ(ParticleBursts::Play(effect, Vec3(2, 0, 0), 1), d) << "still playing: shared";

    // Spent copies go whole, root and children; the template stays.
    std::vector<Handle> copies{a->handle(), c->handle(), d->handle()};
    std::vector<Handle> puffs{a->child(0)->handle(), d->child(0)->handle()};
    Steps(25);
    for (Handle h : copies) EXPECT_EQ(world.ObjectAt(h), nullptr);
    for (Handle h : puffs) EXPECT_EQ(world.ObjectAt(h), nullptr);
    EXPECT_EQ(world.ObjectAt(effect->handle()), effect);
    GameObject* again = ParticleBursts::Play(effect, Vec3(1, 0, 0), 0);
    EXPECT_EQ(ParticlesNear(again, {1, 0}), 7) << "a spent copy is not played on";

    // What cannot be shared gets a copy of its own each time: a looping spray, a delayed one.
    GameObject* looping = HitEffect(world, "Fountain", 5, 100);
    looping->GetComponent<ParticleSystem>()->loop = true;
    GameObject* delayed = HitEffect(world, "Late", 5, 100);
    delayed->child(0)->GetComponent<ParticleSystem>()->startDelay = 0.1f;
    for (GameObject* t : {looping, delayed}) {
        EXPECT_FALSE(ParticleBursts::Shareable(t)) << t->name();
        EXPECT_NE(ParticleBursts::Play(t, Vec3(0, 0, 0), 0),
                  ParticleBursts::Play(t, Vec3(0, 0, 0), 0));
    }
}
