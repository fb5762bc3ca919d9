// Fire in a crowd, from the shipped templates. BurnStep/N/1: one whole 0.02 s frame with N zombies
// of mixed kinds walking to a standing figure with every one of their limbs burning (the fires'
// scheduled burns, flames, glow, smoke, embers, charring and the crackle), next to BurnStep/N/0,
// the same wave unburnt; the bodies are too tough to die during the run. FlameStream/N: a
// flamethrower (its stream, flames and flashes) fired for 2 s at chest height into N zombies
// coming on, one whole run per iteration; the counters give the worst and the mean frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "hazards/burning_area.h"
#include "hazards/ground.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

constexpr float kDt = 0.02f;

struct FireStreet {
    BenchFolder folder;
    std::unique_ptr<World> world;
    Player* player = nullptr;

    FireStreet() {
        world = OpenBenchStreet(9);
        player = AddBenchPlayground(*world, 0);
    }
    ~FireStreet() {
        world.reset();
        Layers::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(kDt);
    }
};

void BM_BurnStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool burning = state.range(1) != 0;
    FireStreet street;
    GameObject* fire = street.world->content().LoadTemplate("Bodies/ZombieFire");
    int fires = 0;
    for (int i = 0; i < n; ++i) {
        Zombie* z = SpawnBenchZombie(*street.world, street.player, i, 3, 1.2f);
        z->body->health = 1e9f;
        if (!burning) continue;
        for (auto& ref : z->body->bodyParts)
            if (BodyPart* limb = ref.get()) {
                BurningArea::Ignite(*limb, fire, 1);
                ++fires;
            }
    }
    street.Frames(60);  // the flames grow to their full size
    for (auto _ : state) street.world->Frame(kDt);
    state.counters["fires"] = fires;
}

void BM_FlameStream(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    double worst = 0, total = 0;
    int frames = 0, dead = 0, burning = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            FireStreet street;
            for (int i = 0; i < n; ++i)
                SpawnBenchZombie(*street.world, street.player, i, 1.5f, 0.7f);
            GameObject* t = street.world->content().LoadTemplate("Items/Flamethrower");
            const float y = Ground::groundColliders[3]->position().y + 1.0f;
            GameObject* gun = Instantiate(t, Vec3(0.2f, y, 0), 0);
            gun->SetActive(true);
            Weapon* w = gun->GetComponent<Weapon>();
            street.Frames(10);
            state.ResumeTiming();
            w->OpenFire();
            for (int f = 0; f < 100; ++f) {
                auto start = Clock::now();
                w->Fire();  // a weapon without a holder is fired by whoever holds it
                street.world->Frame(kDt);
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                worst = std::max(worst, ms);
                total += ms;
                ++frames;
            }
            w->Stop();
            state.PauseTiming();
            dead = burning = 0;
            for (Zombie* z : street.world->FindObjectsOfType<Zombie>()) {
                dead += z->body && z->body->isDead;
                burning += z->isBurning;
            }
        }
        state.ResumeTiming();
    }
    state.counters["worstFrameMs"] = worst;
    state.counters["meanFrameMs"] = frames ? total / frames : 0;
    state.counters["alight"] = burning;
    state.counters["dead"] = dead;
}

}  // namespace

BENCHMARK(BM_BurnStep)
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlameStream)->Arg(20)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
