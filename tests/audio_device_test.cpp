// The SDL2_mixer backend on SDL's dummy audio driver (a real mixer with no speaker), and the
// fallback to silence when no device opens.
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

// A burst of hits (every limb of a crowd) must not take a channel per hit: the same clip started
// in one moment sounds once, a clip sounds a few times at most, and a full mixer makes room by
// cutting short sounds, never the looping music.
TEST(AudioDevice, VoicesAreBoundedPerClipAndInAll) {
    AudioDriver driver("dummy");
    Assets::Clear();
    std::string text = R"({"Music": {"wave": "sine", "frequency": 110, "sustain": 4, "loop": true,
                                      "length": 4})";
    for (int i = 0; i < 60; ++i)
        text += ",\"Hit" + std::to_string(i) +
                R"(": {"wave": "noise", "sustain": 2, "decay": 0.1, "seed": )" +
                std::to_string(i + 1) + "}";
    text += "}";
    std::vector<std::string> errors;
    SoundLibrary::LoadTexts({{"t.json", text}}, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    for (const Asset* a : Assets::All(AudioClip::kAssetKind))
        static_cast<const AudioClip*>(a)->samples();
    {
        World world;
        auto& audio = world.AddSystem<AudioSystem>(true);
        if (!audio.usesDevice()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        AudioBackend& mixer = audio.backend();
        // Long clips become device chunks on a worker: the hits are made ready first, the music
        // starts sounding a few frames after Play.
        for (const Asset* a : Assets::All(AudioClip::kAssetKind))
            for (int wait = 0; a->name() != "Music" && wait < 5000; ++wait) {
                if (mixer.Ready(*static_cast<const AudioClip*>(a), 1)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        auto* music = world.CreateObject("Music")->AddComponent<AudioSource>();
        music->clip = AudioClip::Find("Music");
        music->loop = true;
        music->Play();
        for (int frame = 0; mixer.sounding() == 0 && frame < 5000; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            world.Frame(1.0f / 60);
        }
        ASSERT_EQ(mixer.sounding(), 1) << "the music sounds once its chunk is made";
        std::vector<AudioSource*> limbs;
        for (int i = 0; i < 100; ++i)
            limbs.push_back(world.CreateObject("Limb")->AddComponent<AudioSource>());

        for (AudioSource* limb : limbs) limb->PlayOneShot(AudioClip::Find("Hit0"));
        EXPECT_EQ(mixer.sounding(), 2) << "the music and one hit";
        EXPECT_TRUE(limbs.back()->IsPlaying()) << "a merged voice still keeps its time";
        for (int i = 0; i < 6; ++i) {
            world.Frame(1.0f / 60);
            limbs[static_cast<size_t>(i)]->PlayOneShot(AudioClip::Find("Hit0"));
        }
        EXPECT_EQ(mixer.sounding(), 5) << "the music and four hits";

        for (int i = 1; i < 60; ++i)
            limbs[static_cast<size_t>(i)]->PlayOneShot(AudioClip::Find("Hit" + std::to_string(i)));
        EXPECT_EQ(mixer.sounding(), 48) << "every channel";
        limbs[59]->Stop();
        EXPECT_EQ(mixer.sounding(), 47) << "the newest hit took the channel of one ending sooner";
        for (AudioSource* limb : limbs) limb->Stop();
        EXPECT_EQ(mixer.sounding(), 1) << "the music kept its channel";
        music->Stop();
        EXPECT_EQ(mixer.sounding(), 0);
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
