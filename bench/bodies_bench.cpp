// Zombies on the street from the shipped templates. ZombieStep/N: one whole 0.02 s frame (scripts,
// animation, physics, contacts) with N live zombies of mixed kinds walking to a standing figure and
// biting it (eight to a row, 1.2 m between rows, the first row at the figure). CorpseStep/N: N
// freshly killed ragdolls falling and settling, one whole frame per iteration; CorpseStepRawBox2D/N
// steps a copy of the very same Box2D bodies, shapes, joints and layer filter made at the moment of
// death, filtered as the layer filters them (layers, collision groups, debris through animated
// bodies) and stepped as the layer steps them (no continuous pass), so the ratio is what the game
// and its layer add. SceneryStreet/0 and /1: 20 live zombies,
// alone and on a street with 100 corpses turned scenery and 400 blood stains.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "build_info.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/game_content.h"
#include "tools/swap_pool.h"

using namespace engine;
using namespace deadlanes;

namespace {

constexpr float kDt = 0.02f;

struct Street {
    std::unique_ptr<World> world;
    Player* player = nullptr;

    Street() {
        world = OpenBenchStreet(5);
        player = AddBenchPlayground(*world, 0);
    }
    ~Street() {
        world.reset();
        Layers::Reset();
    }
    // Zombie i on lane i % 8 + 1, spread along the street ahead of the figure.
    Zombie* Spawn(int i, float x0, float spacing) {
        return SpawnBenchZombie(*world, player, i, x0, spacing);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(kDt);
    }
};

void BM_ZombieStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Street street;
    for (int i = 0; i < n; ++i) street.Spawn(i, 0.5f, 1.2f);  // the first row bites at once
    street.Frames(25);
    for (auto _ : state) street.world->Frame(kDt);
    int biting = 0;
    for (auto& ref : CampaignGame::Instance()->zombies)
        if (Zombie* z = ref.get()) biting += z->isTouchPlayer;
    state.counters["biting"] = biting;
}

std::vector<Zombie*> KillAll(Street& street, int n) {
    std::vector<Zombie*> zombies;
    for (int i = 0; i < n; ++i) zombies.push_back(street.Spawn(i, 3, 1.6f));
    street.Frames(10);  // a few steps of walking
    for (Zombie* z : zombies) z->body->Die();
    street.Frames(1);  // the roots' bodies go at the end of the frame
    return zombies;
}

void BM_CorpseStep(benchmark::State& state) {
    Street street;
    KillAll(street, static_cast<int>(state.range(0)));
    for (auto _ : state) street.world->Frame(kDt);
    state.counters["bodies"] = street.world->GetSystem<PhysicsSystem>()->bodyCount();
}

// What the layer's filter asks of a body: its collision group (0: none) and whether it meets
// animated bodies (Rigidbody::SetMeetsAnimated).
struct BodyRules {
    int group = 0;
    bool meetsAnimated = true;
};

// The layer's own filter (PhysicsWorld::ShouldCollide), over the layer numbers the copied fixtures
// carry and the rules their bodies carry: the collision matrix, one group's bodies apart, and
// debris that passes through animated bodies.
struct LayerFilter : b2ContactFilter {
    static const BodyRules* RulesOf(const b2Fixture* f) {
        return reinterpret_cast<const BodyRules*>(
            const_cast<b2Fixture*>(f)->GetBody()->GetUserData().pointer);
    }
    static bool Passes(const b2Fixture* a, const b2Fixture* b) {
        const BodyRules* rules = RulesOf(a);
        return b->GetBody()->GetType() == b2_kinematicBody &&
               a->GetBody()->GetType() == b2_dynamicBody && rules && !rules->meetsAnimated;
    }
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        if (!Layers::Collides(static_cast<int>(a->GetUserData().pointer),
                              static_cast<int>(b->GetUserData().pointer)))
            return false;
        const BodyRules* ra = RulesOf(a);
        const BodyRules* rb = RulesOf(b);
        if (ra && rb && ra->group != 0 && ra->group == rb->group) return false;
        return !Passes(a, b) && !Passes(b, a);
    }
};

void BM_CorpseStepRawBox2D(benchmark::State& state) {
    Street street;
    KillAll(street, static_cast<int>(state.range(0)));
    b2World& source = street.world->GetSystem<PhysicsSystem>()->impl().world();
    b2World copy(source.GetGravity());
    LayerFilter filter;
    copy.SetContactFilter(&filter);
    // As the layer steps: Box2D's continuous pass only in a step with an awake bullet (there is
    // none among corpses; the layer's guard against passing through the street is its own cost).
    copy.SetContinuousPhysics(false);
    std::unordered_map<const b2Body*, b2Body*> made;
    std::vector<BodyRules> rules;
    rules.reserve(static_cast<size_t>(source.GetBodyCount()));
    for (b2Body* b = source.GetBodyList(); b; b = b->GetNext()) {
        const Rigidbody* rb = PhysicsWorld::RigidbodyOf(b);
        rules.push_back(rb ? BodyRules{rb->collisionGroup(), rb->meetsAnimated()} : BodyRules{});
        b2BodyDef d;
        d.userData.pointer = reinterpret_cast<uintptr_t>(&rules.back());
        d.type = b->GetType();
        d.position = b->GetPosition();
        d.angle = b->GetAngle();
        d.linearVelocity = b->GetLinearVelocity();
        d.angularVelocity = b->GetAngularVelocity();
        d.linearDamping = b->GetLinearDamping();
        d.angularDamping = b->GetAngularDamping();
        d.gravityScale = b->GetGravityScale();
        d.fixedRotation = b->IsFixedRotation();
        d.bullet = b->IsBullet();
        b2Body* c = copy.CreateBody(&d);
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            auto* collider = reinterpret_cast<Collider*>(f->GetUserData().pointer);
            fd.userData.pointer =
                static_cast<uintptr_t>(collider ? collider->gameObject()->layer() : 0);
            c->CreateFixture(&fd);
        }
        b2MassData mass;
        b->GetMassData(&mass);
        c->SetMassData(&mass);
        made[b] = c;
    }
    for (b2Joint* j = source.GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_revoluteJoint) continue;
        auto* r = static_cast<b2RevoluteJoint*>(j);
        b2RevoluteJointDef d;
        d.bodyA = made[r->GetBodyA()];
        d.bodyB = made[r->GetBodyB()];
        d.localAnchorA = r->GetLocalAnchorA();
        d.localAnchorB = r->GetLocalAnchorB();
        d.referenceAngle = r->GetReferenceAngle();
        d.enableLimit = r->IsLimitEnabled();
        d.lowerAngle = r->GetLowerLimit();
        d.upperAngle = r->GetUpperLimit();
        d.collideConnected = r->GetCollideConnected();
        copy.CreateJoint(&d);
    }
    for (auto _ : state) copy.Step(kDt, 8, 3);
    state.counters["bodies"] = copy.GetBodyCount();
}

void BM_SceneryStreet(benchmark::State& state) {
    Street street;
    if (state.range(0)) {
        KillAll(street, 100);
        street.Frames(280);  // past the 5 s after which corpses lose their physics
        GameObject* stain = street.world->content().LoadTemplate("Bodies/BloodDecal");
        for (int i = 0; i < 400; ++i)
            SwapPool::Add(stain, Vec3(-10 + 0.1f * static_cast<float>(i), -1.5f, 0));
    }
    for (int i = 0; i < 20; ++i) street.Spawn(i, 6, 0.8f);
    street.Frames(25);
    for (auto _ : state) street.world->Frame(kDt);
    // What is left of the corpses in the simulation: nothing, once they are scenery.
    auto* physics = street.world->GetSystem<PhysicsSystem>();
    state.counters["bodies"] = physics->bodyCount();
    state.counters["contacts"] = physics->contactCount();
}

}  // namespace

BENCHMARK(BM_ZombieStep)
    ->Name("ZombieStep")
    ->Arg(20)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpseStep)
    ->Name("CorpseStep")
    ->Arg(20)
    ->Arg(100)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorpseStepRawBox2D)
    ->Name("CorpseStepRawBox2D")
    ->Arg(20)
    ->Arg(100)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneryStreet)
    ->Name("SceneryStreet")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
