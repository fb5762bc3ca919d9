// TurretFire/N: the playground street with one turret armed with the minigun (automatic, with a
// warm-up) and waves of N zombies walking into its fire: rays, penetration, blood and cases, for
// 30 game seconds, nobody else shooting. Counters: the worst and the mean frame, the shots fired
// and the kills.
// StageRebuild/N: a campaign day's scene opened with N stage entries (roadblocks, spikes, saws,
// mines and one armed turret spread over the lanes). StageRebuild/0 opens the same day on an
// empty street: the difference between the two is the rebuild's cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_street.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/tool.h"
#include "tools/turret.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

void TurretFire(benchmark::State& state) {
    const int zombies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Log::SetConsoleLevel(LogLevel::Error);
        BenchFolder folder;
        Random::Seed(9);
        PlaygroundModel& p = DO::Playground();
        p.totalZombiePreWave = zombies;
        p.waveInterval = 3;
        p.stageItems = {{"Turret", Vec2(2, BenchLaneY(4) + 0.1f), "Minigun"}};
        DO::Player().reachedItems = {"Turret", "Minigun"};
        std::unique_ptr<World> world =
            deadlanes::testing::MakeHeadlessWorld(deadlanes::testing::kContentFolder);
        world->LoadSceneNow("PlaygroundGame");
        world->Frame(1.0f / 60);  // the street is rebuilt as the scene starts
        Turret* turret = nullptr;
        for (Turret* t : world->FindObjectsOfType<Turret>()) turret = t;

        if (!turret || !turret->weapon.get()) {
            state.SkipWithError(turret ? "the playground rebuilt the turret unarmed"
                                       : "the playground did not rebuild the turret");
            return;
        }
        double worst = 0, total = 0;
        int frames = 0, shots = 0;
        float lastShot = turret->weapon->lastFireAt;
        const int killsBefore = CampaignGame::zombieKillCount;
        while (world->time() < 30) {
            auto t0 = std::chrono::steady_clock::now();
            world->Frame(1.0f / 60);
            const double ms = Ms(t0);
            // The first second loads the street's first copies; the fire starts after it.
            if (world->time() > 1) worst = std::max(worst, ms);
            total += ms;
            ++frames;
            if (Weapon* w = turret->weapon.get(); w && w->lastFireAt != lastShot) {
                lastShot = w->lastFireAt;
                ++shots;
            }
        }
        state.counters["worstFrameMs"] = worst;
        state.counters["meanFrameMs"] = frames > 0 ? total / frames : 0;
        state.counters["framesWithAShot"] = shots;
        state.counters["kills"] = CampaignGame::zombieKillCount - killsBefore;
        world.reset();
    }
}
BENCHMARK(TurretFire)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

void StageRebuild(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Log::SetConsoleLevel(LogLevel::Error);
        BenchFolder folder;
        Random::Seed(4);
        CampaignModel& c = DO::Campaign();
        c.day = 12;
        c.stageItems.clear();
        static const char* kinds[] = {"Roadblock", "SpikeBarrier", "GroundSaw", "ClaymoreMine"};
        for (int i = 0; i < entries; ++i) {
            const int lane = 1 + i % 8;
            const float x =
                -4.0f + 3.0f * static_cast<float>(i / 8) + 1.2f * static_cast<float>(lane % 4);
            if (i == 0)
                c.stageItems.push_back({"Turret", Vec2(x, BenchLaneY(lane) + 0.1f), "MAC11"});
            else
                c.stageItems.push_back({kinds[i % 4], Vec2(x, BenchLaneY(lane) + 0.1f), ""});
        }
        std::unique_ptr<World> world =
            deadlanes::testing::MakeHeadlessWorld(deadlanes::testing::kContentFolder);
        auto t0 = std::chrono::steady_clock::now();
        world->LoadSceneNow("CampaignGame");
        world->Frame(1.0f / 60);  // the first frame starts what the rebuild made
        const double ms = Ms(t0);
        int standing = 0;
        for (Tool* t : world->FindObjectsOfType<Tool>()) standing += t->placed ? 1 : 0;
        state.counters["dayStartMs"] = ms;
        state.counters["toolsStanding"] = standing;
        world.reset();
    }
}
BENCHMARK(StageRebuild)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
