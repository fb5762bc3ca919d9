// Blasts over a crowd, from the shipped templates. BlastThroughCrowd/N: the two frames in which a
// grenade's explosion goes off among N live zombies of the walking kind (eight lanes, 0.4 m rows)
// and its kill zone hurts, kills, flings and knocks them down: the copy of the blast with its
// flash, smoke, debris and crater, the contacts and every hit. BlastAftermath/N: one later frame
// while the blast's particles and the flung bodies settle. Each iteration builds a fresh street
// outside the timing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "build_info.h"
#include "campaign/campaign_game.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/camera_shake.h"
#include "engine/render/sprite.h"
#include "hazards/ground.h"
#include "support/game_content.h"
#include "tools/swap_pool.h"

using namespace engine;
using namespace deadlanes;

namespace {

constexpr float kDt = 0.02f;

struct BlastStreet {
    std::unique_ptr<World> world;
    int killed = 0;

    explicit BlastStreet(int n) {
        world = OpenBenchStreet(5);
        GameObject* prefab = world->content().LoadTemplate("Zombies/ZombieWalking");
        for (int i = 0; i < n; ++i) {
            GameObject* lane = Ground::groundColliders[static_cast<size_t>(i % 8)].get();
            float x = 3 + 0.4f * static_cast<float>(i / 8);
            GameObject* copy = Instantiate(prefab, Vec3(x, lane->position().y, 0), 0);
            Zombie* z = copy->GetComponent<Zombie>();
            z->vomitChance = 0;
            z->body->SetColliderLayer(lane->layer());
        }
        for (int i = 0; i < 5; ++i) world->Frame(kDt);
    }
    ~BlastStreet() {
        world.reset();
        CameraShake::Reset();
        Layers::Reset();
    }
    void GoOff() {
        GameObject* blast = world->content().LoadTemplate("Hazards/Explosion");
        Vec3 at = Ground::groundColliders[3]->position();
        Instantiate(blast, Vec3(3.2f, at.y, 0), 0)->SetActive(true);
        const int before = CampaignGame::zombieKillCount;
        world->Frame(kDt);                                // the blast acts, its kill zone wakes
        world->Frame(kDt);                                // the contacts arrive: every hit
        killed = CampaignGame::zombieKillCount - before;  // the count belongs to this world
    }
};

void BM_BlastThroughCrowd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    long killed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto street = std::make_unique<BlastStreet>(n);
        state.ResumeTiming();
        street->GoOff();
        state.PauseTiming();
        killed += street->killed;
        street.reset();
        state.ResumeTiming();
    }
    state.counters["killedPerBlast"] =
        benchmark::Counter(static_cast<double>(killed) / static_cast<double>(state.iterations()));
}

void BM_BlastAftermath(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BlastStreet street(n);
    street.GoOff();
    for (int i = 0; i < 10; ++i) street.world->Frame(kDt);
    for (auto _ : state) street.world->Frame(kDt);
}

}  // namespace

BENCHMARK(BM_BlastThroughCrowd)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlastAftermath)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);
