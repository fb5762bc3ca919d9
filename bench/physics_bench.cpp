// One 0.02 s physics step of N ragdolls (11 bodies, 10 hinges each) spread over the eight lanes,
// through the physics layer (components, transform sync both ways, layer filter, trigger pass,
// contact delivery) and through raw Box2D calls on the very same bodies; the ratio of the two
// is the layer's overhead. Both filter alike (the lanes' layers as category bits; the layer's
// ragdolls have no collision group, so the limbs of one meet each other as in raw Box2D, hinged
// pairs apart) and both step without Box2D's continuous pass, as the layer does without a bullet.
// Time per iteration is the time of one step. Sleeping is off in both so
// that every step simulates every body (the busy case), and both run the same 25 warm-up steps
// and the same number of measured steps. A third case steps living (kinematic, animated)
// ragdolls, the common case in play, through the layer alone.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_samples.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

// DEADLANES_PHYSICS_THREADS=N steps every benchmark's worlds with N helper threads, as the game's
// --physics-threads N does (unset: the game's default).
const bool kThreadsFromEnvironment = [] {
    const char* text = std::getenv("DEADLANES_PHYSICS_THREADS");
    if (!text || !*text) return false;
    char* end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    if (*end != '\0' || threads < 0 || threads > 64) {
        std::fprintf(stderr,
                     "DEADLANES_PHYSICS_THREADS: expected a whole number from 0 to 64, got '%s'\n",
                     text);
        std::exit(2);
    }
    PhysicsSystem::SetWorkerThreads(static_cast<int>(threads));
    return true;
}();

constexpr int kWarmup = 25;
constexpr int kSteps = 200;
constexpr float kDt = 0.02f;
constexpr float kStreet = 200;

// Where ragdoll i stands: lane 1-8 in turn, 2.2 m apart along each lane.
Vec2 Feet(int i, int& lane) {
    lane = i % 8 + 1;
    return {-kStreet * 0.4f + 2.2f * static_cast<float>(i / 8),
            0.3f - PhysicsSamples::kLaneStep * static_cast<float>(lane)};
}

void LaneLayers() {
    Layers::Reset();
    for (int n = 1; n <= 8; ++n) {
        Layers::SetName(15 + n, "Ground" + std::to_string(n));
        Layers::SetName(23 + n, "Body" + std::to_string(n));
    }
    for (int a = 16; a < 32; ++a)
        for (int b = 16; b < 32; ++b)
            Layers::SetCollides(a, b, a + 8 == b || b + 8 == a || (a == b && a >= 24));
}

void BM_LayerRagdolls(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    LaneLayers();
    auto world = std::make_unique<World>();
    auto& physics = world->AddSystem<PhysicsSystem>();
    physics.SetAllowSleeping(false);
    PhysicsSamples::BuildLanes(*world, {0, 0}, kStreet);
    for (int i = 0; i < n; ++i) {
        int lane;
        Vec2 feet = Feet(i, lane);
        PhysicsSamples::BuildRagdoll(*world, feet, 23 + lane);
    }
    for (int i = 0; i < kWarmup; ++i) physics.FixedStep(*world, kDt);
    for (auto _ : state) physics.FixedStep(*world, kDt);
    state.counters["bodies"] = physics.bodyCount();
    state.counters["contacts"] = physics.contactCount();
    world.reset();
    Layers::Reset();
}

void BM_RawBox2DRagdolls(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    b2World world(b2Vec2(0, -9.81f));
    world.SetAllowSleeping(false);
    // As the layer steps: Box2D's continuous pass only in a step with an awake bullet (none here).
    world.SetContinuousPhysics(false);
    const auto& limbs = PhysicsSamples::RagdollLimbs();
    // Lanes on categories 0-7, the bodies of lane k on category 8 + k.
    for (int lane = 1; lane <= 8; ++lane) {
        b2BodyDef d;
        d.position.Set(0, -PhysicsSamples::kLaneStep * static_cast<float>(lane));
        b2Body* g = world.CreateBody(&d);
        b2PolygonShape box;
        box.SetAsBox(kStreet * 0.5f, 0.06f, b2Vec2(0, -0.06f), 0);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.friction = 0.4f;
        fd.filter.categoryBits = static_cast<uint16>(1u << (lane - 1));
        fd.filter.maskBits = static_cast<uint16>(1u << (lane + 7));
        g->CreateFixture(&fd);
    }
    for (int i = 0; i < n; ++i) {
        int lane;
        Vec2 feet = Feet(i, lane);
        std::vector<b2Body*> made;
        std::vector<Vec2> origin;
        for (const LimbSpec& spec : limbs) {
            Vec2 at = spec.parent >= 0 ? origin[static_cast<size_t>(spec.parent)] + spec.joint
                                       : feet + spec.joint;
            b2BodyDef d;
            d.type = b2_dynamicBody;
            d.position = b2Vec2(at.x, at.y);
            d.angularDamping = 0.05f;
            b2Body* b = world.CreateBody(&d);
            b2PolygonShape box;
            box.SetAsBox(spec.size.x * 0.5f, spec.size.y * 0.5f,
                         b2Vec2(spec.center.x, spec.center.y), 0);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = spec.mass / (spec.size.x * spec.size.y);
            fd.friction = 0.4f;
            fd.filter.categoryBits = static_cast<uint16>(1u << (lane + 7));
            fd.filter.maskBits = static_cast<uint16>((1u << (lane - 1)) | (1u << (lane + 7)));
            b->CreateFixture(&fd);
            if (spec.parent >= 0) {
                b2RevoluteJointDef j;
                j.Initialize(made[static_cast<size_t>(spec.parent)], b, b2Vec2(at.x, at.y));
                j.enableLimit = true;
                j.lowerAngle = spec.lower * kDeg2Rad;
                j.upperAngle = spec.upper * kDeg2Rad;
                world.CreateJoint(&j);
            }
            made.push_back(b);
            origin.push_back(at);
        }
    }
    for (int i = 0; i < kWarmup; ++i) world.Step(kDt, 8, 3);
    for (auto _ : state) world.Step(kDt, 8, 3);
    state.counters["bodies"] = world.GetBodyCount();
    state.counters["contacts"] = world.GetContactCount();
}

// The common case in play: living zombies, whose kinematic limbs follow their animated
// transforms (every limb turns a little each step), with a kick trigger sweeping along the lane.
void BM_LayerAnimatedRagdolls(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    LaneLayers();
    auto world = std::make_unique<World>();
    auto& physics = world->AddSystem<PhysicsSystem>();
    PhysicsSamples::BuildLanes(*world, {0, 0}, kStreet);
    std::vector<GameObject*> limbs;
    for (int i = 0; i < n; ++i) {
        int lane;
        Vec2 feet = Feet(i, lane);
        GameObject* root =
            PhysicsSamples::BuildRagdoll(*world, feet, 23 + lane, BodyType::Kinematic);
        for (Rigidbody* rb : root->GetComponentsInChildren<Rigidbody>())
            limbs.push_back(rb->gameObject());
    }
    GameObject* kick = world->CreateObject("KickCollider");
    kick->AddComponent<Rigidbody>()->SetBodyType(BodyType::Kinematic);
    auto* zone = kick->AddComponent<BoxCollider>();
    zone->size = {0.4f, 0.4f};
    zone->isTrigger = true;
    int step = 0;
    auto animate = [&] {
        float t = static_cast<float>(step++) * kDt;
        for (size_t k = 0; k < limbs.size(); ++k)
            limbs[k]->SetLocalRotation(10.0f * std::sin(t * 6 + static_cast<float>(k)));
        kick->SetLocalPosition(Vec2(-kStreet * 0.4f + std::fmod(t * 8, kStreet * 0.8f), 0.5f));
    };
    for (int i = 0; i < kWarmup; ++i) {
        animate();
        physics.FixedStep(*world, kDt);
    }
    for (auto _ : state) {
        animate();
        physics.FixedStep(*world, kDt);
    }
    state.counters["bodies"] = physics.bodyCount();
    world.reset();
    Layers::Reset();
}

}  // namespace

BENCHMARK(BM_LayerAnimatedRagdolls)
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerRagdolls)
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBox2DRagdolls)
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);
