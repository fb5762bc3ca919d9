// Whole game scenes played by the bot, headless, in game seconds per wall second.
// BotDay/1: day 1 of a fresh campaign from the first wave to its finish. Playground/N: 60 game
// seconds of the playground with N zombies per wave. Counters: gameSecondsPerWallSecond, the
// slowest frame's wall time, and where the frames' time went in milliseconds per game second:
// the physics system's step, the animators and IK, the components' hooks and scheduled calls, and
// the rest of the frame and the bot (copies, removals, sound, input...).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_street.h"
#include "bot/autoplay.h"
#include "build_info.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/anim/animation_system.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite.h"
#include "hazards/ground.h"
#include "support/game_content.h"
#include "support/headless_world.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

size_t CountTree(const GameObject* o) {
    size_t n = 1;
    for (const GameObject* c : o->children()) n += CountTree(c);
    return n;
}

size_t CountObjects(const World& world) {
    size_t n = 0;
    for (GameObject* root : world.Roots()) n += CountTree(root);
    return n;
}

struct Game {
    BenchFolder folder;  // made first and removed last: the world reads and writes in it
    std::unique_ptr<World> world;

    explicit Game(const std::string& scene, int zombiesPerWave = 0) {
        Random::Seed(11);
        if (zombiesPerWave > 0) {
            DO::Playground().totalZombiePreWave = zombiesPerWave;
            DO::Playground().waveInterval = 3;
        }
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        world->LoadSceneNow(scene);
    }
    // Plays until the bot is done or the game clock reaches `seconds`.
    void Play(benchmark::State& state, double seconds) {
        AutoplayOptions options;
        options.progress = false;
        Autoplay bot(options);
        // The systems' places in the frame's split.
        int physicsAt = -1, animationAt = -1;
        for (size_t i = 0; i < world->systems().size(); ++i) {
            const System* system = world->systems()[i].get();
            if (dynamic_cast<const PhysicsSystem*>(system)) physicsAt = static_cast<int>(i);
            if (dynamic_cast<const AnimationSystem*>(system)) animationAt = static_cast<int>(i);
        }
        double physicsMs = 0, animationMs = 0, hooksMs = 0;
        auto start = std::chrono::steady_clock::now();
        while (world->time() < seconds) {
            auto t0 = std::chrono::steady_clock::now();
            bot.BeforeFrame(*world);
            world->Frame(1.0f / 60);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            const FrameSplit& split = world->lastFrameSplit();
            auto systemMs = [&split](int at) {
                return at >= 0 && at < static_cast<int>(split.systemMs.size())
                           ? split.systemMs[static_cast<size_t>(at)]
                           : 0.0;
            };
            physicsMs += systemMs(physicsAt);
            animationMs += systemMs(animationAt);
            hooksMs += split.fixedHooks + split.update + split.lateUpdate + split.schedules;
            if (bot.AfterFrame(*world, ms)) break;
        }
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const AutoplaySummary& s = bot.summary();
        state.counters["gameSeconds"] = s.gameSeconds;
        state.counters["gameSecondsPerWallSecond"] = s.gameSeconds / wall;
        const double perGameSecond = s.gameSeconds > 0 ? 1 / s.gameSeconds : 0;
        state.counters["physicsMsPerGameSecond"] = physicsMs * perGameSecond;
        state.counters["animationMsPerGameSecond"] = animationMs * perGameSecond;
        state.counters["hooksMsPerGameSecond"] = hooksMs * perGameSecond;
        state.counters["restMsPerGameSecond"] =
            (wall * 1000 - physicsMs - animationMs - hooksMs) * perGameSecond;
        state.counters["slowestFrameMs"] = s.slowestFrameMs;
        state.counters["kills"] = s.kills;
        state.counters["objects"] = static_cast<double>(CountObjects(*world));
    }
};

void BotDay(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    for (auto _ : state) {
        Game game("CampaignGame");
        game.Play(state, 30 * 60);
    }
}
BENCHMARK(BotDay)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void Playground(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    for (auto _ : state) {
        Game game("PlaygroundGame", static_cast<int>(state.range(0)));
        game.Play(state, 60);
    }
}
BENCHMARK(Playground)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
