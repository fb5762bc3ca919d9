// CompanionStep/N: the street with N zombies walking at a standing player, stepped for ten game
// seconds at 60 frames a second, with the dog, the tiger, the bear, the cat and a pet chicken at
// the player's side and again without them. Counters: the frame's wall time with and without
// the companions (and its physics step), and the time of the companions' own hooks and
// scheduled calls per frame (their classes, the stroll and the lane sorting included).
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>
#include <string>

#include "animals/chicken.h"
#include "bench_street.h"
#include "engine/core/component_class.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/platform/log.h"

using namespace engine;
using namespace deadlanes;

namespace {

struct Run {
    double frameMs = 0, physicsMs = 0, companionMs = 0;
};

Run Step(int zombies, bool companions) {
    BenchFolder folder;
    auto world = OpenBenchStreet(7);
    Player* player = AddBenchPlayground(*world, 0);
    for (int i = 0; i < zombies; ++i) SpawnBenchZombie(*world, player, i, 6, 1.2f);
    if (companions)
        for (const char* name : {"Dog", "Tiger", "Bear", "Cat", "Chicken"}) {
            GameObject* t = world->content().LoadTemplate(std::string("Animals/") + name);
            if (!t) continue;
            GameObject* o = world->Instantiate(t, player->gameObject()->position(), 0);
            if (auto* chicken = o->GetComponent<Chicken>()) chicken->isPet = true;
            o->SetActive(true);
        }
    int physicsAt = -1;
    for (size_t i = 0; i < world->systems().size(); ++i)
        if (dynamic_cast<const PhysicsSystem*>(world->systems()[i].get()))
            physicsAt = static_cast<int>(i);
    const std::set<std::string> mine = {
        "Dog", "Tiger", "Bear", "Cat", "Chicken", "StrollController", "CompanionSorting"};
    world->SetHookTiming(true);
    for (int i = 0; i < 30; ++i) world->Frame(1.0f / 60);  // the companions come in
    Run run;
    const int frames = 600;
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        world->Frame(1.0f / 60);
        run.frameMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        const FrameSplit& split = world->lastFrameSplit();
        if (physicsAt >= 0 && physicsAt < static_cast<int>(split.systemMs.size()))
            run.physicsMs += split.systemMs[static_cast<size_t>(physicsAt)];
        for (const auto& [cls, ms] : split.hookMs)
            if (cls && mine.count(cls->name)) run.companionMs += ms;
    }
    run.frameMs /= frames;
    run.physicsMs /= frames;
    run.companionMs /= frames;
    return run;
}

void CompanionStep(benchmark::State& state) {
    Log::SetConsoleLevel(LogLevel::Error);
    const int zombies = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Run with = Step(zombies, true);
        Run without = Step(zombies, false);
        state.counters["frameMs"] = with.frameMs;
        state.counters["frameMsWithout"] = without.frameMs;
        state.counters["physicsMs"] = with.physicsMs;
        state.counters["physicsMsWithout"] = without.physicsMs;
        state.counters["companionHooksMs"] = with.companionMs;
    }
}
BENCHMARK(CompanionStep)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
