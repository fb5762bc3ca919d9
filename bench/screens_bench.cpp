// A whole campaign run by the bot from an empty data folder, in process: the menu, naming, and
// the days through the prepare screen, the game, the finish screen and the shop. Reports game
// seconds per wall second (the run's speed) and the days it got through.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "bot/campaign_run.h"
#include "build_info.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "support/game_content.h"
#include "support/headless_world.h"

using namespace engine;
using namespace deadlanes;
namespace fs = std::filesystem;

namespace {

using deadlanes::testing::kContentFolder;

// Plays a campaign per iteration with its own world, data folder and seed, stepping bot and world
// in fixed 1/60 s frames until the bot reports the end. Assets and layers load once, before the
// loop. Set-up and teardown run with the benchmark timer paused, while separate clocks time each
// frame and the whole campaign. The sums build up over the iterations and become counters after
// the last.
void BM_CampaignRunFromTheMenu(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    deadlanes::testing::LoadGameLayers(errors);
    double gameSeconds = 0, wallSeconds = 0, daysPlayed = 0;
    // Where the wall time goes: each screen's frames (1/60 s of game time each) and its slowest.
    struct ScreenTime {
        double wallSeconds = 0, slowestMs = 0;
        long frames = 0;
    };
    std::map<std::string, ScreenTime> perScreen;
    int seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path data = fs::temp_directory_path() / ("deadlanes_bench_run_" + std::to_string(seed));
        fs::remove_all(data);
        fs::create_directories(data);
        // The override comes before the resets and the new world, so that data folder access from
        // here on meets the empty folder.
        SetDataFolderOverride(data.string());
        Settings::Reset();
        Prefs::Reload();
        SaveLoad::Reset();
        DO::Reset();
        Input::Reset();
        // Iterations get seeds 1, 2, 3, so they differ from each other but a repeated run starts
        // from the same ones.
        Random::Seed(seed++);
        auto world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        world->LoadSceneNow("Main");
        CampaignRunOptions options;
        options.days = days;
        options.progress = false;
        CampaignRun run(options);
        state.ResumeTiming();

        auto start = std::chrono::steady_clock::now();
        // The cap is 216 000 frames, one hour of game time, so a bot that gets stuck still ends
        // the loop.
        for (long frame = 0; frame < 60L * 60 * 60; ++frame) {
            auto t0 = std::chrono::steady_clock::now();
            // Read before the frame: one that switches scene is charged to the scene it started
            // in.
            std::string scene = world->activeScene();
            run.BeforeFrame(*world);
            world->Frame(1 / 60.0f);
            bool over = run.AfterFrame(*world);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            ScreenTime& t = perScreen[scene];
            t.wallSeconds += ms / 1000;
            t.frames += 1;
            t.slowestMs = std::max(t.slowestMs, ms);
            if (over) break;
        }
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += world->unscaledTime();
        for (const auto& d : run.summary().days) daysPlayed += d.result == "finished" ? 1 : 0;

        state.PauseTiming();
        // The world goes while the override still names the temporary folder, which is deleted
        // last.
        world.reset();
        DO::Reset();
        SetDataFolderOverride("");
        fs::remove_all(data);
        state.ResumeTiming();
    }
    state.counters["gameSecondsPerWallSecond"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["gameSeconds"] =
        benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    for (const auto& [scene, t] : perScreen) {
        if (scene.empty()) continue;
        // For example, 7200 frames are 120 game seconds; played in 4 wall seconds they give 30.
        state.counters[scene + "_gameSecondsPerWallSecond"] =
            t.wallSeconds > 0 ? t.frames / 60.0 / t.wallSeconds : 0;
        // The worst frame over all iterations, not a mean, so it is set as a plain number.
        state.counters[scene + "_slowestFrameMs"] = t.slowestMs;
        state.counters[scene + "_wallSeconds"] =
            benchmark::Counter(t.wallSeconds, benchmark::Counter::kAvgIterations);
    }
    state.counters["daysFinished"] =
        benchmark::Counter(daysPlayed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CampaignRunFromTheMenu)->Arg(5)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
