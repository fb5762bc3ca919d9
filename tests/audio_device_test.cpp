// The sound device (SDL audio fed by the game's mixer) on SDL's dummy driver (a real device
// thread with no speaker), and the fallback to silence when no device opens.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/core/asset.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

using namespace engine;

namespace {

class AudioDriver {
  public:
    explicit AudioDriver(const char* driver) {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (had_)
            setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

  private:
    bool had_ = false;
    std::string old_;
};

TEST(AudioDevice, MixerPlaysWithTheSameTimingAsSilence) {
    AudioDriver driver("dummy");
    Assets::Clear();
    std::vector<std::string> errors;
    SoundLibrary::LoadTexts(
        {{"t.json", R"({"Blip": {"wave": "square", "frequency": 660, "sustain": 0.1, "decay": 0.1},
                                            "Hum": {"wave": "sine", "frequency": 110, "sustain": 1, "loop": true, "length": 1}})"}},
        errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    {
        World world;
        auto& audio = world.AddSystem<AudioSystem>(true);
        if (!audio.usesDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        auto* source = world.CreateObject("Speaker")->AddComponent<AudioSource>();
        source->PlayOneShot(AudioClip::Find("Blip"));
        auto* hum = world.CreateObject("Hum")->AddComponent<AudioSource>();
        hum->clip = AudioClip::Find("Hum");
        hum->loop = true;
        hum->pitch = 0.5f;  // a resampled chunk
        hum->Play();
        hum->SetTime(0.25f);
        int frames = 0;
        while (source->IsPlaying() && frames < 100) {
            world.Frame(1.0f / 60);
            ++frames;
        }
        EXPECT_EQ(frames, 12) << "0.2 s";
        EXPECT_TRUE(hum->IsPlaying());
        hum->Pause();
        hum->UnPause();
        hum->Stop();
        EXPECT_FALSE(hum->IsPlaying());
    }
    Assets::Clear();
}

// The device's own mixer bounds voices (audio_mixer_test.cpp has the rules): a burst of one
// hit on a hundred limbs in one frame takes one voice, and stopping the sources frees them.
TEST(AudioDevice, ABurstOfOneHitTakesOneVoice) {
    AudioDriver driver("dummy");
    Assets::Clear();
    std::vector<std::string> errors;
    SoundLibrary::LoadTexts(
        {{"t.json", R"({"Hit": {"wave": "noise", "sustain": 2, "decay": 0.1}})"}}, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    AudioClip::Find("Hit")->samples();
    {
        World world;
        auto& audio = world.AddSystem<AudioSystem>(true);
        if (!audio.usesDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        std::vector<AudioSource*> limbs;
        for (int i = 0; i < 100; ++i)
            limbs.push_back(world.CreateObject("Limb")->AddComponent<AudioSource>());
        for (AudioSource* limb : limbs) limb->PlayOneShot(AudioClip::Find("Hit"));
        EXPECT_EQ(audio.backend().sounding(), 1);
        EXPECT_TRUE(limbs.back()->IsPlaying()) << "a merged voice still keeps its time";
        for (AudioSource* limb : limbs) limb->Stop();
        EXPECT_EQ(audio.backend().sounding(), 0);
    }
    Assets::Clear();
}

TEST(AudioDevice, NoDeviceFallsBackToSilenceWithOneLine) {
    AudioDriver driver("no-such-driver");
    LogCapture log;
    World world;
    auto& audio = world.AddSystem<AudioSystem>(true);
    EXPECT_FALSE(audio.usesDevice());
    EXPECT_TRUE(log.Contains("Audio: no sound device"));
}

TEST(AudioDevice, TheSoundLibrariesPrintNothingOfTheirOwn) {
    // ALSA without a device writes several lines of its own to standard error; the game's
    // output is only its own one line. Standard error is caught in a file for the test.
    AudioDriver driver("alsa");
    std::FILE* caught = std::tmpfile();
    ASSERT_NE(caught, nullptr);
    std::fflush(stderr);
    int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(caught), STDERR_FILENO);
    {
        World world;
        world.AddSystem<AudioSystem>(true);
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::rewind(caught);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, caught)) text += buf;
    std::fclose(caught);
    size_t lines = 0;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) ++lines;
    EXPECT_LE(lines, 1u) << text;
    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
}

}  // namespace
