// Fire in a crowd, from the shipped templates. BurnStep/N/1: one whole 0.02 s frame with N zombies
// of mixed kinds walking to a standing figure with every one of their limbs burning (the fires'
// scheduled burns, flames, glow, smoke, embers, charring and the crackle), next to BurnStep/N/0,
// the same wave unburnt; the bodies are too tough to die during the run. FlameStream/N: a
// flamethrower (its stream, flames and flashes) fired for 2 s at chest height into N zombies
// coming on, one whole run per iteration; the counters give the worst and the mean frame.
// BurnDrawOffscreen/Window/100/b: drawing the street with 100 zombies in view, burning (b = 1) or
// not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/settings.h"
#include "engine/render/canvas.h"
#include "engine/render/render_system.h"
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

// ---- The drawn frame: the shipped street with N zombies in view, every limb burning or none,
// drawn offscreen or in a window (DISPLAY, say under Xvfb); drawing only, the world stepped to set
// the scene.
namespace {

struct DrawnStreet {
    BenchFolder folder;
    std::unique_ptr<World> world;
    RenderSystem* rs = nullptr;

    DrawnStreet(RenderBackend backend, int n, bool burning) {
        Random::Seed(5);
        EngineOptions o;
        o.render = backend;
        o.width = 1280;
        o.height = 720;
        o.contentFolder = deadlanes::testing::kContentFolder;
        o.headless = backend != RenderBackend::Window;
        world = std::make_unique<World>();
        world->content().SetFolder(o.contentFolder);
        InstallSystems(*world, o);
        rs = world->GetSystem<RenderSystem>();
        // The demo yard's scenery (camera, sky, buildings, lanes) without its script and figure.
        std::ifstream in(o.contentFolder + "/Scenes/ZombieYard.json");
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end();)
            it = (*it)["name"] == "Yard" || (*it)["name"] == "Player" ? objects.erase(it)
                                                                      : std::next(it);
        world->content().AddSceneText("BurnStreet", scene.dump());
        world->LoadSceneNow("BurnStreet");
        Player* player = AddBenchPlayground(*world, -3.2f);
        GameObject* fire = world->content().LoadTemplate("Bodies/ZombieFire");
        for (int i = 0; i < n; ++i) {
            Zombie* z = SpawnBenchZombie(*world, player, i, -1.5f, 0.8f);
            z->body->health = 1e9f;
            if (burning)
                for (auto& ref : z->body->bodyParts)
                    if (BodyPart* limb = ref.get()) BurningArea::Ignite(*limb, fire, 1);
        }
        for (int i = 0; i < 60; ++i) world->Frame(kDt);
    }
    ~DrawnStreet() {
        world.reset();
        Layers::Reset();
    }
    void Draw() {
        if (rs->backend() == RenderBackend::Window)
            rs->Render(*world);
        else
            rs->DrawFrame();
    }
};

void BurnDraw(benchmark::State& state, RenderBackend backend) {
    if (backend == RenderBackend::Window) {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("no DISPLAY");
            return;
        }
        Settings::SetBool("vsync", false);  // the drawing's own cost, not the display's pace
    }
    DrawnStreet street(backend, static_cast<int>(state.range(0)), state.range(1) != 0);
    street.Draw();
    for (auto _ : state) street.Draw();
    state.counters["quads"] = street.rs->lastStats().quads;
}
void BM_BurnDrawOffscreen(benchmark::State& state) {
    BurnDraw(state, RenderBackend::Offscreen);
}
void BM_BurnDrawWindow(benchmark::State& state) {
    BurnDraw(state, RenderBackend::Window);
}

}  // namespace

BENCHMARK(BM_BurnDrawOffscreen)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurnDrawWindow)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMillisecond);
