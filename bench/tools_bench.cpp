// ToolStreet/N: the playground street with N placed tools (saws, spike barriers, roadblocks, a
// few mines, animal traps and one turret with a pistol, spread over the eight lanes) and waves of
// 100 zombies walking into them, for 40 game seconds, nobody shooting. Counters, per physics step:
// the tools' own hooks (every tool class, with hook timing on), the physics system's step (its
// trigger pass meets the tools), the whole frame, and the tools still standing at the end.
// ToolStreet/0 is the same street without tools: the physics difference between the two is the
// tools' share of the step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/core/component_class.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/tool.h"

using namespace engine;
using namespace deadlanes;

namespace {

void ToolStreet(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const int tools = static_cast<int>(state.range(0));
    const std::set<std::string> toolClasses = {
        "Tool", "GroundSaw", "SpikeBarrier", "ExplosiveDevice", "Turret", "AnimalTrap"};
    for (auto _ : state) {
        BenchFolder folder;
        Random::Seed(5);
        PlaygroundModel& p = DO::Playground();
        p.totalZombiePreWave = 100;
        p.waveInterval = 3;
        p.stageItems.clear();
        static const char* kinds[] = {"GroundSaw",    "SpikeBarrier", "Roadblock",  "GroundSaw",
                                      "SpikeBarrier", "AnimalTrap",   "GroundSaw",  "SpikeBarrier",
                                      "Roadblock",    "ClaymoreMine", "AnimalTrap", "Roadblock"};
        for (int i = 0; i < tools; ++i) {
            int lane = 1 + i % 8;
            // Tools of neighbouring lanes overlap unless set apart along the street.
            float x = 2.0f + 5.0f * static_cast<float>(i / 8) + 1.2f * static_cast<float>(lane % 4);
            if (i == 0)
                p.stageItems.push_back({"Turret", Vec2(x, BenchLaneY(lane) + 0.1f), "M686"});
            else
                p.stageItems.push_back({kinds[i % 12], Vec2(x, BenchLaneY(lane) + 0.1f), ""});
        }
        std::unique_ptr<World> world =
            deadlanes::testing::MakeHeadlessWorld(deadlanes::testing::kContentFolder);
        world->LoadSceneNow("PlaygroundGame");
        world->SetHookTiming(true);
        int atStart = 0;  // the most standing at once
        double zombieSum = 0;
        int samples = 0;
        int physicsAt = -1;
        for (size_t i = 0; i < world->systems().size(); ++i)
            if (dynamic_cast<const PhysicsSystem*>(world->systems()[i].get()))
                physicsAt = static_cast<int>(i);
        double toolMs = 0, physicsMs = 0, frameMs = 0, worstToolStepMs = 0;
        int steps = 0;
        while (world->time() < 40) {
            auto t0 = std::chrono::steady_clock::now();
            world->Frame(1.0f / 60);
            frameMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            const FrameSplit& split = world->lastFrameSplit();
            double frameToolMs = 0;
            for (auto& [cls, ms] : split.hookMs)
                if (cls && toolClasses.count(cls->name)) frameToolMs += ms;
            toolMs += frameToolMs;
            if (physicsAt >= 0 && physicsAt < static_cast<int>(split.systemMs.size()))
                physicsMs += split.systemMs[static_cast<size_t>(physicsAt)];
            steps += split.fixedSteps;
            if (++samples % 30 == 0) {
                int alive = 0;
                for (Zombie* z : world->FindObjectsOfType<Zombie>())
                    alive += z->body && !z->body->isDead ? 1 : 0;
                zombieSum += alive;
                int standingNow = 0;
                for (Tool* t : world->FindObjectsOfType<Tool>()) standingNow += t->placed ? 1 : 0;
                atStart = std::max(atStart, standingNow);
            }
            if (split.fixedSteps > 0)
                worstToolStepMs = std::max(worstToolStepMs, frameToolMs / split.fixedSteps);
        }
        int standing = 0;
        for (Tool* t : world->FindObjectsOfType<Tool>()) standing += t->placed ? 1 : 0;
        const double perStep = steps > 0 ? 1.0 / steps : 0;
        state.counters["toolHooksMsPerStep"] = toolMs * perStep;
        state.counters["worstToolHooksMsPerStep"] = worstToolStepMs;
        state.counters["physicsMsPerStep"] = physicsMs * perStep;
        state.counters["frameMsPerStep"] = frameMs * perStep;
        state.counters["toolsStanding"] = standing;
        state.counters["toolsMostStanding"] = atStart;
        state.counters["zombiesWalkingMean"] = samples >= 30 ? zombieSum / (samples / 30) : 0;
    }
}
BENCHMARK(ToolStreet)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
