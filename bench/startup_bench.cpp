// Start-up to the first frame, as the game does it: settings, layers, the subsystems (offscreen
// picture, no sound device), every asset of the shipped content, the street scene and one frame.
// Sounds are synthesised on worker threads meanwhile; SynthesiseEverySound is how long the
// workers take for all of them (before, the game did that work before its first frame).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "build_info.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_library.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/settings.h"

using namespace engine;

namespace {

const std::string kContent = DEADLANES_SOURCE_CONTENT_DIR;

// Waits for the sounds still being made, so one run's synthesis does not spill into the next.
void FinishSounds() {
    for (const Asset* a : Assets::All(AudioClip::kAssetKind))
        (void)static_cast<const AudioClip*>(a)->samples();
}

void StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> errors;
        Settings::Load(kContent, "", &errors);
        Layers::Load(kContent, errors);
        EngineOptions options;
        options.headless = true;
        options.render = RenderBackend::Offscreen;
        options.contentFolder = kContent;
        {
            World world;
            world.content().SetFolder(kContent);
            InstallSystems(world, options);
            Assets::LoadAll(kContent, errors);
            world.LoadSceneNow("RenderDemo");
            world.Frame(1.0f / 60);
            benchmark::DoNotOptimize(world.frameCount());
            state.PauseTiming();
            if (!errors.empty()) state.SkipWithError(errors.front().c_str());
            FinishSounds();
        }
        Assets::Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void SynthesiseEverySound(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> errors;
        SoundLibrary::LoadFolder(kContent, errors);
        FinishSounds();
        state.PauseTiming();
        Assets::Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(SynthesiseEverySound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
