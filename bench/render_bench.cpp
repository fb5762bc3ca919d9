// Drawing a busy street frame to the offscreen surface: 200 limb sprites, 400 blood decals and
// 2000 particles, through the same sorting and batching the game uses; the same with the decals
// settled as the game's are (drawn from a kept layer); the shipped street with 100 zombies; and
// a street with 20 zombies alone and over 100 corpses turned scenery and 400 stains.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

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
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/game_content.h"
#include "tools/swap_pool.h"

using namespace engine;

namespace {

SpriteRecipe Limb(Vec2 size, Color fill, SpriteShape shape) {
    SpriteRecipe r;
    r.body.shape = shape;
    r.body.size = size;
    r.body.fill = fill;
    r.body.outline = {0.1f, 0.12f, 0.1f, 1};
    r.body.outlineWidth = 0.02f;
    r.body.gradient = {true, false, {fill.r * 0.8f, fill.g * 0.8f, fill.b * 0.8f, 1}};
    r.pivot = {0.5f, 0.9f};
    return r;
}

struct Street {
    World world;
    RenderSystem* rs;
    std::vector<std::unique_ptr<Sprite>> sprites;
    std::vector<ParticleSystem*> systems;

    const Sprite* Add(const char* name, SpriteRecipe r) {
        sprites.push_back(std::make_unique<Sprite>(name, r));
        return sprites.back().get();
    }

    explicit Street(int limbs = 200, int decals = 400, int particles = 2000,
                    RenderBackend backend = RenderBackend::Offscreen, bool settleDecals = false) {
        if (backend == RenderBackend::Window) Settings::SetBool("vsync", false);
        Random::Seed(1);
        rs = &world.AddSystem<RenderSystem>(world, backend, 1280, 720);
        GameObject* camObj = world.CreateObject("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->SetPosition(Vec3{0, 0, -10});
        camObj->AddComponent<Camera>()->orthographicSize = 5;

        const Sprite* limbSprites[] = {
            Add("head",
                Limb({0.42f, 0.5f}, {0.56f, 0.68f, 0.43f, 1}, SpriteShape::RoundedRectangle)),
            Add("chest",
                Limb({0.5f, 0.72f}, {0.71f, 0.29f, 0.23f, 1}, SpriteShape::RoundedRectangle)),
            Add("arm", Limb({0.15f, 0.4f}, {0.71f, 0.29f, 0.23f, 1}, SpriteShape::Capsule)),
            Add("leg", Limb({0.18f, 0.46f}, {0.25f, 0.34f, 0.46f, 1}, SpriteShape::Capsule)),
        };
        SpriteRecipe decal;
        decal.body.shape = SpriteShape::Polygon;
        decal.body.size = {0.8f, 0.3f};
        decal.body.fill = {0.6f, 0.08f, 0.08f, 1};
        decal.body.points = {{0, 0.5f}, {0.2f, 0.1f}, {0.6f, 0},
                             {1, 0.4f}, {0.8f, 0.9f}, {0.3f, 1}};
        const Sprite* decalSprite = Add("decal", decal);

        // Zombies of 11 limbs each in sorting groups, spread along the street.
        int made = 0;
        for (int z = 0; made < limbs; ++z) {
            GameObject* root = world.CreateObject("Zombie");
            root->SetPosition(Vec2{-8 + (z % 18) * 0.9f, -3 + (z % 4) * 0.6f});
            root->AddComponent<SortingGroup>()->sortingOrder = z;
            for (int l = 0; l < 11 && made < limbs; ++l, ++made) {
                GameObject* limb = world.CreateObject("Limb", root);
                limb->SetLocalPosition(Vec2{(l % 3) * 0.1f, 0.3f * (l / 3)});
                limb->SetLocalRotation(static_cast<float>(l * 17 % 60 - 30));
                auto* sr = limb->AddComponent<SpriteRenderer>();
                sr->sprite = limbSprites[l % 4];
                sr->sortingOrder = l;
            }
        }
        for (int d = 0; d < decals; ++d) {
            GameObject* o = world.CreateObject("Decal");
            o->SetPosition(Vec2{Random::Range(-9.0f, 9.0f), Random::Range(-4.5f, -1.0f)});
            auto* sr = o->AddComponent<SpriteRenderer>();
            sr->sprite = decalSprite;
            sr->sortingOrder = -10;
            sr->color = {1, 1, 1, 0.9f};
            sr->settled = settleDecals;
        }
        // Particle systems kept full: long lives, one big burst each.
        const int perSystem = 250;
        for (int s = 0; s * perSystem < particles; ++s) {
            GameObject* o = world.CreateObject("Spray");
            o->SetPosition(Vec2{-6 + s * 1.5f, 0});
            auto* ps = o->AddComponent<ParticleSystem>();
            ps->simulationSpace = "world";
            ps->loop = false;
            ps->emission.rateOverTime = 0;
            ps->emission.bursts = {{0, std::min(perSystem, particles - s * perSystem), 0}};
            ps->maxParticles = perSystem;
            ps->startLifetime = 1e9f;  // they never run out however long the benchmark runs
            ps->startSpeed = {0.2f, 1.5f};
            ps->startSize = {0.04f, 0.12f};
            ps->shape.type = "circle";
            ps->shape.radius = 1.5f;
            ps->startColor.min = {0.5f, 0.05f, 0.05f, 1};
            ps->startColor.max = {0.8f, 0.15f, 0.1f, 1};
            ps->sortingOrder = 50;
            systems.push_back(ps);
        }
        world.Frame(0.02f);  // emits the bursts and makes every texture
        rs->DrawFrame();
    }
};

void BM_StreetFrameOffscreen(benchmark::State& state) {
    Street street(200, 400, 2000);
    for (auto _ : state) street.rs->DrawFrame();
    const auto& s = street.rs->lastStats();
    state.counters["quads"] = s.quads;
    state.counters["drawCalls"] = s.drawCalls;
}
BENCHMARK(BM_StreetFrameOffscreen)->Unit(benchmark::kMillisecond);

// The same frame in a window (needs a display, e.g. Xvfb), presented each time.
void BM_StreetFrameWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    Street street(200, 400, 2000, RenderBackend::Window);
    if (street.rs->backend() != RenderBackend::Window) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) street.world.Frame(0.0f);
    state.counters["quads"] = street.rs->lastStats().quads;
}
BENCHMARK(BM_StreetFrameWindow)->Unit(benchmark::kMillisecond);

void BM_StreetFrameSettledOffscreen(benchmark::State& state) {
    Street street(200, 400, 2000, RenderBackend::Offscreen, true);
    for (auto _ : state) street.rs->DrawFrame();
    state.counters["quads"] = street.rs->lastStats().quads;
}
BENCHMARK(BM_StreetFrameSettledOffscreen)->Unit(benchmark::kMillisecond);

void BM_StreetFrameSettledWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    Street street(200, 400, 2000, RenderBackend::Window, true);
    if (street.rs->backend() != RenderBackend::Window) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) street.world.Frame(0.0f);
    state.counters["quads"] = street.rs->lastStats().quads;
}
BENCHMARK(BM_StreetFrameSettledWindow)->Unit(benchmark::kMillisecond);

// The settled street while the camera walks to and fro 3 pixels a frame (72 pixels to a unit):
// a player's walk at 60 frames a second. Beside the still camera above it shows what the walk
// costs the kept layer.
void StreetFrameSettledWalking(benchmark::State& state, RenderBackend backend) {
    if (backend == RenderBackend::Window && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return;
    }
    Street street(200, 400, 2000, backend, true);
    if (street.rs->backend() != backend) {
        state.SkipWithError("no window");
        return;
    }
    GameObject* cam = Camera::main()->gameObject();
    float x = 0, step = 3.0f / 72.0f;
    long frames = 0, redrawn = 0;
    for (auto _ : state) {
        if (std::fabs(x + step) > 4) step = -step;
        x += step;
        cam->SetPosition(Vec3{x, 0, -10});
        if (backend == RenderBackend::Window)
            street.world.Frame(0.0f);
        else
            street.rs->DrawFrame();
        ++frames;
        redrawn += street.rs->lastStats().layersRedrawn;
    }
    state.counters["layersRedrawnPerFrame"] =
        frames ? static_cast<double>(redrawn) / static_cast<double>(frames) : 0;
}
void BM_StreetFrameSettledWalkingOffscreen(benchmark::State& state) {
    StreetFrameSettledWalking(state, RenderBackend::Offscreen);
}
BENCHMARK(BM_StreetFrameSettledWalkingOffscreen)->Unit(benchmark::kMillisecond);
void BM_StreetFrameSettledWalkingWindow(benchmark::State& state) {
    StreetFrameSettledWalking(state, RenderBackend::Window);
}
BENCHMARK(BM_StreetFrameSettledWalkingWindow)->Unit(benchmark::kMillisecond);

void BM_StreetDrawOrder(benchmark::State& state) {
    Street street(200, 400, 2000);
    for (auto _ : state) benchmark::DoNotOptimize(street.rs->DrawOrder());
}
BENCHMARK(BM_StreetDrawOrder)->Unit(benchmark::kMicrosecond);

void BM_ParticleStep2000(benchmark::State& state) {
    Street street(0, 0, 2000);
    int live = 0;
    for (auto _ : state)
        for (ParticleSystem* ps : street.systems) ps->Simulate(0.02f);
    for (ParticleSystem* ps : street.systems) live += ps->particleCount();
    state.counters["particles"] = live;
}
BENCHMARK(BM_ParticleStep2000)->Unit(benchmark::kMicrosecond);

// 2000 blood drops raining onto a lane's ground collider through the collision module: every
// moving particle casts its step against the physics layer each 0.02 s step.
void BM_ParticleStep2000Colliding(benchmark::State& state) {
    World world;
    world.AddSystem<PhysicsSystem>();
    GameObject* ground = world.CreateObject("Ground");
    ground->SetLayer(16);
    ground->SetPosition(Vec2{0, 1});  // its top half a unit below the sprays
    ground->AddComponent<BoxCollider>()->size = {40, 1};
    std::vector<ParticleSystem*> systems;
    for (int s = 0; s < 8; ++s) {
        GameObject* o = world.CreateObject("Blood");
        o->SetPosition(Vec2{-6 + s * 1.5f, 2});
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->simulationSpace = "world";
        ps->loop = true;
        ps->duration = 1;
        ps->emission.rateOverTime = 250;  // 8 x 250/s x 1 s lifetime: about 2000 alive
        ps->startLifetime = 1;
        ps->startSpeed = {0.5f, 3};
        ps->gravityModifier = 1;
        ps->shape.angle = 60;
        ps->shape.rotation = 90;
        ps->collision.enabled = true;
        ps->collision.collidesWith = 1 << 16;
        ps->collision.dampen = 0.6f;
        ps->collision.bounce = 0.2f;
        ps->maxParticles = 300;
        systems.push_back(ps);
    }
    for (int i = 0; i < 60; ++i) world.Frame(0.02f);
    int alive = 0, hits = 0;
    for (auto _ : state)
        for (ParticleSystem* ps : systems) ps->Simulate(0.02f);
    for (ParticleSystem* ps : systems) {
        alive += ps->particleCount();
        hits += ps->collisionEventCount();
    }
    state.counters["particles"] = alive;
    state.counters["contactsPerStep"] = hits;
}
BENCHMARK(BM_ParticleStep2000Colliding)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// The same frame with one kind of content at a time, to see where the time goes.
void BM_StreetPart(benchmark::State& state) {
    Street street(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
    for (auto _ : state) street.rs->DrawFrame();
}
BENCHMARK(BM_StreetPart)
    ->Args({0, 0, 0})
    ->Args({200, 0, 0})
    ->Args({0, 400, 0})
    ->Args({0, 0, 2000})
    ->Unit(benchmark::kMillisecond);
}  // namespace

// ---- The shipped street drawn with zombies from the shipped templates (drawing only: the world
// is stepped to set the scene, not while measuring).
namespace {

using deadlanes::testing::kContentFolder;

// The demo yard's scenery (camera, sky, buildings, lanes) without its script and its figure,
// a stand-in figure the zombies walk to, and zombies of every kind on every lane.
struct ShippedStreet {
    std::unique_ptr<World> world;
    RenderSystem* rs = nullptr;
    deadlanes::Player* player = nullptr;

    explicit ShippedStreet(RenderBackend backend) {
        using namespace deadlanes;
        std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
        deadlanes::testing::LoadGameLayers(errors);
        Random::Seed(5);
        EngineOptions o;
        o.render = backend;
        o.width = 1280;
        o.height = 720;
        o.contentFolder = kContentFolder;
        o.headless = backend != RenderBackend::Window;  // a headless run never opens a window
        world = std::make_unique<World>();
        world->content().SetFolder(kContentFolder);
        InstallSystems(*world, o);
        rs = world->GetSystem<RenderSystem>();
        std::ifstream in(kContentFolder + "/Scenes/ZombieYard.json");
        nlohmann::json scene = nlohmann::json::parse(in, nullptr, true, true);
        auto& objects = scene["objects"];
        for (auto it = objects.begin(); it != objects.end();)
            it = (*it)["name"] == "Yard" || (*it)["name"] == "Player" ? objects.erase(it)
                                                                      : std::next(it);
        world->content().AddSceneText("BenchStreet", scene.dump());
        world->LoadSceneNow("BenchStreet");
        player = AddBenchPlayground(*world, -3.2f);
    }
    ~ShippedStreet() {
        world.reset();
        Layers::Reset();
    }
    // Zombie i on lane i % 8 + 1, eight to a row from x0.
    deadlanes::Zombie* Spawn(int i, float x0, float spacing) {
        return SpawnBenchZombie(*world, player, i, x0, spacing);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(0.02f);
    }
    // 100 corpses turned scenery across the view and 400 stains on the lanes.
    void Scenery() {
        std::vector<deadlanes::Zombie*> dead;
        for (int i = 0; i < 100; ++i) dead.push_back(Spawn(i, -3.5f, 0.8f));
        Frames(10);
        for (auto* z : dead) z->body->Die();
        Frames(280);  // past the 5 s after which corpses lose their physics and settle
        GameObject* stain = world->content().LoadTemplate("Bodies/BloodDecal");
        for (int i = 0; i < 400; ++i)
            deadlanes::SwapPool::Add(
                stain, Vec3(Random::Range(-4.5f, 7.0f), Random::Range(-3.2f, -0.8f), 0));
    }
    void Draw() {
        if (rs->backend() == RenderBackend::Window)
            rs->Render(*world);
        else
            rs->DrawFrame();
    }
    void Count(benchmark::State& state) {
        const auto& s = rs->lastStats();
        state.counters["quads"] = s.quads;
        state.counters["drawCalls"] = s.drawCalls;
        state.counters["layers"] = s.layers;
        state.counters["layersRedrawn"] = s.layersRedrawn + s.layersAddedTo;
    }
};

bool WindowOrSkip(benchmark::State& state, RenderBackend backend) {
    if (backend != RenderBackend::Window) return true;
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY");
        return false;
    }
    Settings::SetBool("vsync", false);  // the drawing's own cost, not the display's pace
    return true;
}

// 100 live zombies walking in view.
void ZombieStreetFrame(benchmark::State& state, RenderBackend backend) {
    if (!WindowOrSkip(state, backend)) return;
    ShippedStreet street(backend);
    for (int i = 0; i < 100; ++i) street.Spawn(i, -1.5f, 0.8f);
    street.Frames(25);
    street.Draw();
    for (auto _ : state) street.Draw();
    street.Count(state);
}
void BM_ZombieStreetFrameOffscreen(benchmark::State& state) {
    ZombieStreetFrame(state, RenderBackend::Offscreen);
}
void BM_ZombieStreetFrameWindow(benchmark::State& state) {
    ZombieStreetFrame(state, RenderBackend::Window);
}
BENCHMARK(BM_ZombieStreetFrameOffscreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZombieStreetFrameWindow)->Unit(benchmark::kMillisecond);

// 20 live zombies, alone (/0) and over 100 corpses turned scenery and 400 stains (/1).
void SceneryStreetFrame(benchmark::State& state, RenderBackend backend) {
    if (!WindowOrSkip(state, backend)) return;
    ShippedStreet street(backend);
    if (state.range(0)) street.Scenery();
    for (int i = 0; i < 20; ++i) street.Spawn(i, 2, 0.8f);
    street.Frames(25);
    street.Draw();
    for (auto _ : state) street.Draw();
    street.Count(state);
}
void BM_SceneryStreetFrameOffscreen(benchmark::State& state) {
    SceneryStreetFrame(state, RenderBackend::Offscreen);
}
void BM_SceneryStreetFrameWindow(benchmark::State& state) {
    SceneryStreetFrame(state, RenderBackend::Window);
}
BENCHMARK(BM_SceneryStreetFrameOffscreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneryStreetFrameWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
