// PlaySoundBurst/N: N hit sounds started in one frame (as a shot through a crowd does: every
// limb hit plays one of the flesh hits on its own source), then a second of frames in which
// they sound and end. Headless: the null backend, as the tests and the bot run. Device: the
// game's mixer on SDL's dummy driver (a real device thread with no speaker), so the numbers hold
// the game thread's share of starting, merging and tracking voices.
// MixVoices/N: the sound thread's share: mixing N voices (panned, faded) through the master
// bus's DC blocker and limiter, for one device buffer of 1024 frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sound_library.h"
#include "engine/core/asset.h"
#include "engine/core/world.h"
#include "support/game_content.h"

using namespace engine;

namespace {

using deadlanes::testing::kContentFolder;
const char* const kHits[] = {"FleshHit1", "FleshHit2", "FleshHit3"};

void LoadSoundsOnce() {
    if (AudioClip::Find("FleshHit1")) return;
    std::vector<std::string> errors;
    SoundLibrary::LoadFolder(kContentFolder, errors);
}

void Burst(benchmark::State& state, bool device) {
    const int n = static_cast<int>(state.range(0));
    if (device) setenv("SDL_AUDIODRIVER", "dummy", 1);
    LoadSoundsOnce();
    std::vector<const AudioClip*> hits;
    for (const char* name : kHits) hits.push_back(AudioClip::Find(name));
    // The samples are made before timing starts: the burst is about playing them.
    for (const AudioClip* c : hits) c->samples();
    World world;
    auto& audio = world.AddSystem<AudioSystem>(device);
    if (device && !audio.usesDevice()) {
        state.SkipWithError("no dummy audio driver");
        return;
    }
    std::vector<AudioSource*> sources;
    for (int i = 0; i < n; ++i)
        sources.push_back(world.CreateObject("Limb")->AddComponent<AudioSource>());
    world.Frame(1 / 60.0f);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i)
            sources[static_cast<size_t>(i)]->PlayOneShot(hits[static_cast<size_t>(i) % 3], 2);
        for (int f = 0; f < 60; ++f) world.Frame(1 / 60.0f);
    }
    if (device) unsetenv("SDL_AUDIODRIVER");
}

void BM_PlaySoundBurst(benchmark::State& state) {
    Burst(state, false);
}
void BM_PlaySoundBurstDevice(benchmark::State& state) {
    Burst(state, true);
}

// The first play of a clip on a freshly opened device (the arg: 0 a flesh hit, 1 the street
// music, 67 s): the mixer reads the clip's samples in place, so both are as quick.
void BM_FirstPlayDevice(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LoadSoundsOnce();
    const AudioClip* clip = AudioClip::Find(state.range(0) ? "MusicStreet" : "FleshHit1");
    if (!clip) {
        state.SkipWithError("no such sound");
        return;
    }
    clip->samples();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        auto& audio = world->AddSystem<AudioSystem>(true);
        if (!audio.usesDevice()) {
            state.SkipWithError("no dummy audio driver");
            break;
        }
        auto* source = world->CreateObject("Speaker")->AddComponent<AudioSource>();
        state.ResumeTiming();
        source->PlayOneShot(clip);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    unsetenv("SDL_AUDIODRIVER");
}

void BM_MixVoices(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<AudioClip> clips;
    clips.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::vector<int16_t> s(AudioClip::kSampleRate * 4);
        for (size_t k = 0; k < s.size(); ++k)
            s[k] = static_cast<int16_t>((k * 2654435761u + static_cast<size_t>(i)) % 20000) - 10000;
        clips.emplace_back("Voice" + std::to_string(i), std::move(s));
    }
    Mixer mixer(AudioClip::kSampleRate);
    for (int i = 0; i < n; ++i)
        mixer.Start(clips[static_cast<size_t>(i)], 0, 1 + 0.01f * static_cast<float>(i % 7), true,
                    0.8f, static_cast<float>(i % 5 - 2) * 0.3f);
    std::vector<float> out(2048);
    for (auto _ : state) {
        mixer.Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

BENCHMARK(BM_MixVoices)->Name("MixVoices")->Arg(8)->Arg(48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySoundBurst)->Name("PlaySoundBurst")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlaySoundBurstDevice)
    ->Name("PlaySoundBurstDevice")
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstPlayDevice)
    ->Name("FirstPlayDevice")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
