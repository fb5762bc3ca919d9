// Start-up to the first frame, as the game does it: settings, layers, the subsystems (offscreen
// picture, no sound device), every asset of the shipped content, the street scene and one frame.
// Without a sound device no sound is synthesised; with one they are made on worker threads
// meanwhile, and SynthesiseEverySound is how long the workers take for all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "support/game_content.h"

using namespace engine;

namespace {

using deadlanes::testing::kContentFolder;

// Makes every sound on the worker threads, as a run with a sound device does, and waits for them.
void FinishSounds() {
    std::vector<const AudioClip*> clips;
    for (const Asset* a : Assets::All(AudioClip::kAssetKind))
        clips.push_back(static_cast<const AudioClip*>(a));
    std::sort(clips.begin(), clips.end(), [](const AudioClip* a, const AudioClip* b) {
        return a->length() > b->length();  // the music first, as the game does
    });
    for (const AudioClip* c : clips) c->Prepare();
    for (const AudioClip* c : clips) (void)c->samples();
}

void StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> errors;
        Settings::Load(kContentFolder, "", &errors);
        Layers::Load(kContentFolder, errors);
        EngineOptions options;
        options.headless = true;
        options.render = RenderBackend::Offscreen;
        options.contentFolder = kContentFolder;
        {
            World world;
            world.content().SetFolder(kContentFolder);
            InstallSystems(world, options);
            Assets::LoadAll(kContentFolder, errors);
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
        SoundLibrary::LoadFolder(kContentFolder, errors);
        FinishSounds();
        state.PauseTiming();
        Assets::Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(SynthesiseEverySound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
