// PlayerShot/N: one frame in which the player's gun fires a fan of five rays through N standing
// zombies (the real walking zombie) in a crowd over the lanes: the rays' walk through every limb,
// each limb's hit (damage, blood burst, overlay, knockback) and the rest of the frame (zombies,
// animators, physics). Health is topped up before each shot so that nobody dies and no limb
// tears off (a limb goes once its share of the zombie's health is large enough), and every
// iteration is the same busy frame. Time per iteration is the time of that frame.
//
// PlayerShotTearing/N: the first ten such shots at zombies whose limbs do tear off: the crowd
// loses its limbs within a few shots, and hundreds of them fly and land at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/sprite.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

void LoadAssetsOnce() {
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    deadlanes::testing::LoadGameLayers(errors);
}

// mode 0: the frame without the shot, 1: the frame with it, 2: the shot alone (the frame around
// it untimed). With `tearing` only the bodies' health is topped up, not the zombies': limbs tear.
void CrowdFrame(benchmark::State& state, int mode, bool tearing = false) {
    const int n = static_cast<int>(state.range(0));
    LoadAssetsOnce();
    Random::Seed(11);
    SwapPool::Clear();  // the stains of an earlier run went with its world
    auto world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    // The street's eight lanes; every zombie walks one of them, as the deployer places them.
    GameObject* street = world->CreateObject("Ground");
    street->SetActive(false);
    street->AddComponent<Ground>()->groundColliderTemplate =
        world->content().LoadTemplate("Scenery/GroundLane");
    street->SetActive(true);

    GameObject* root = world->CreateObject("Player");
    root->SetActive(false);
    Player* player = root->AddComponent<Player>();
    player->SetEnabled(false);
    GameObject* rigObject = world->CreateObject("Rig", root);
    PlayerBody* rig = rigObject->AddComponent<PlayerBody>();
    rig->SetEnabled(false);
    GameObject* pivot = world->CreateObject("GunPivot", rigObject);
    pivot->SetLocalPosition(Vec3(0, 1.1f, 0));
    rig->gunPivot = pivot;
    player->body = rig;
    root->SetPosition(Vec3(0, Ground::groundColliders[2]->position().y, 0));
    root->SetActive(true);

    Weapon* gun = world->Instantiate(
        world->content().LoadTemplate("Items/SuperShorty")->GetComponent<Weapon>(), Vec3(0, 1, 0),
        0, pivot);
    gun->gameObject()->SetName("SuperShorty");
    gun->gameObject()->SetLocalPosition(Vec3(0, 0, 0));
    gun->player = player;
    player->weapon = gun;
    gun->autoCocking = true;  // no cocking animation between the measured shots
    gun->recoil = 0;
    gun->shakePower = 0;
    gun->penetration = 1e9f;  // through every one of them

    GameObject* zombieTemplate = world->content().LoadTemplate("Zombies/ZombieWalking");
    std::vector<Ref<Body>> bodies;
    for (int i = 0; i < n; ++i) {
        // A crowd over the eight lanes, columns 0.9 apart: the fan crosses every one of them.
        float x = 1.5f + 0.9f * static_cast<float>(i / 8);
        GameObject* lane = Ground::groundColliders[static_cast<size_t>(i % 8)];
        GameObject* z = world->Instantiate(zombieTemplate, Vec3(x, lane->position().y, 0), 0);
        Body* body = z->GetComponent<Body>();
        body->SetColliderLayer(lane->layer());
        bodies.emplace_back(body);
    }
    for (int i = 0; i < 30; ++i) world->Frame(1 / 60.0f);

    for (auto _ : state) {
        for (auto& b : bodies)
            if (Body* body = b.get()) {
                body->health = 1e9f;
                if (Zombie* zombie = body->zombie.get(); zombie && !tearing) zombie->health = 1e9f;
            }
        gun->ammo = gun->capacity;
        gun->cocked = true;
        // The gun's own update fires whenever the trigger is held: the crowd alone holds it not.
        gun->onFire = mode != 0;
        gun->lastFireAt = -1000;
        gun->fireSince = 0;
        if (mode == 2) {
            gun->Fire();
            state.PauseTiming();
            world->Frame(1 / 60.0f);
            state.ResumeTiming();
        } else {
            if (mode == 1) gun->Fire();
            world->Frame(1 / 60.0f);
        }
    }
    long hits = 0;
    for (auto& b : bodies)
        if (Body* body = b.get())
            for (auto& part : body->bodyParts)
                if (BodyPart* p = part.get()) hits += p->hitCount;
    state.counters["zombies"] = static_cast<double>(n);
    state.counters["limbHitsPerShot"] =
        static_cast<double>(hits) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    world.reset();
}
void BM_PlayerShot(benchmark::State& state) {
    CrowdFrame(state, 1);
}
// The same frame without the shot: what the crowd costs by itself.
void BM_CrowdFrame(benchmark::State& state) {
    CrowdFrame(state, 0);
}
// The shot alone: the rays, every limb hit and the effects it starts.
void BM_ShotAlone(benchmark::State& state) {
    CrowdFrame(state, 2);
}
void BM_PlayerShotTearing(benchmark::State& state) {
    CrowdFrame(state, 1, true);
}
BENCHMARK(BM_PlayerShot)->Name("PlayerShot")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerShotTearing)
    ->Name("PlayerShotTearing")
    ->Arg(20)
    ->Arg(100)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdFrame)->Name("CrowdFrame")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShotAlone)->Name("ShotAlone")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
