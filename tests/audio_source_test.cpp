// Sound sources keep time the same way with or without a device: the null backend is used here.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/sound_recipe.h"
#include "engine/core/asset.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

// Steps a world by hand in frames of a sixtieth of a second and checks what a sound source reports
// about playing and time. The AudioWorld fixture adds the audio system and one speaker; a test
// starts a sound, runs a known number of frames and compares the source's clock. The listener's
// pause and volume are static and outlive a world, so the fixture sets them before each test. The
// headless test builds its own world, because it also needs a clip made from a recipe.
constexpr float kFrame = 1.0f / 60;

// A clip of exactly `seconds` of silence-free samples.
AudioClip MakeClip(float seconds) {
    // Rounded, not cut: a float product may land just under a whole number and would then lose a
    // sample.
    std::vector<int16_t> s(static_cast<size_t>(std::lround(seconds * AudioClip::kSampleRate)),
                           1000);
    return AudioClip("Test", std::move(s));
}

struct AudioWorld : ::testing::Test {
    World world;
    AudioClip half = MakeClip(0.5f);
    AudioClip tenth = MakeClip(0.1f);
    AudioSource* source = nullptr;
    void SetUp() override {
        world.AddSystem<AudioSystem>(false);
        AudioListener::SetPause(false);
        AudioListener::SetVolume(1);
        source = world.CreateObject("Speaker")->AddComponent<AudioSource>();
    }
    void TearDown() override { AudioListener::SetPause(false); }
    // Steps first and asks afterwards, so the result is the number of frames the sound needed,
    // from 1 up. A source still playing after the limit gives -1, which no expected count matches.
    int FramesUntilSilent(int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            world.Frame(kFrame);
            if (!source->IsPlaying()) return i;
        }
        return -1;
    }
};

TEST_F(AudioWorld, OneShotEndsOnceItsLengthHasPassed) {
    source->PlayOneShot(&half, 0.5f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(FramesUntilSilent(), 30) << "0.5 s at 60 frames a second";
    EXPECT_EQ(source->oneShotCount(), 0u);
}

TEST_F(AudioWorld, PitchScalesTheTimeAClipTakes) {
    source->clip = &half;
    source->pitch = 2;
    source->Play();
    // At double pitch the 0.5 s clip takes 0.25 s, which is 15 frames.
    EXPECT_EQ(FramesUntilSilent(), 15);
    EXPECT_NEAR(source->time(), 0, 1e-6) << "stopped sources read time 0";
}

TEST_F(AudioWorld, LoopingClipKeepsPlayingAndWrapsItsTime) {
    source->clip = &tenth;
    source->loop = true;
    source->Play();
    // Nine frames are 0.15 s, so the 0.1 s clip has wrapped once and its time reads about 0.05.
    for (int i = 0; i < 9; ++i) world.Frame(kFrame);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->time(), std::fmod(9 * kFrame, 0.1f), 1e-4);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioWorld, PauseHoldsTimeForTheSourceAndForTheListener) {
    source->clip = &half;
    source->Play();
    for (int i = 0; i < 10; ++i) world.Frame(kFrame);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    // A hundred frames are far longer than the clip, so a clock that ran on during the pause would
    // show.
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    source->UnPause();
    EXPECT_NEAR(source->time(), 10 * kFrame, 1e-4);

    AudioListener::SetPause(true);
    AudioSource* menu = world.CreateObject("Menu")->AddComponent<AudioSource>();
    // Set before the sound starts, while the listener is already paused; the speaker, without this
    // flag, is the counterpart that must stand still.
    menu->ignoreListenerPause = true;
    menu->PlayOneShot(&tenth);
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    EXPECT_NEAR(source->time(), 10 * kFrame, 1e-4) << "the listener's pause holds it";
    EXPECT_FALSE(menu->IsPlaying()) << "menu sounds play through the pause";
    AudioListener::SetPause(false);
    // Ten of the clip's 30 frames were played before the two pauses, so 20 are left.
    EXPECT_EQ(FramesUntilSilent(), 20);
}

TEST_F(AudioWorld, PlayOnAwakeAndDisablingStops) {
    GameObject* o = world.CreateObject("Music");
    // The object is made inactive before the source is added, so the clip is in place by the time
    // the source comes alive.
    o->SetActive(false);
    auto* music = o->AddComponent<AudioSource>();
    music->clip = &half;
    EXPECT_FALSE(music->IsPlaying());
    o->SetActive(true);
    EXPECT_TRUE(music->IsPlaying()) << "playOnAwake plays when the source comes alive";
    music->PlayOneShot(&tenth);
    // Disabling must end both the clip and the one-shot; the count below shows that the one-shot
    // is dropped, not just held.
    music->SetEnabled(false);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->oneShotCount(), 0u);
    music->Play();
    music->PlayOneShot(&tenth);
    EXPECT_FALSE(music->IsPlaying()) << "a disabled source plays nothing";
}

// A run without a device plays its sounds by the clock alone: no recipe is synthesised for it. A
// clip asked for its samples makes them once, the same as the recipe gives.
TEST(HeadlessSound, PlayingSynthesisesNothingAndSamplesAreMadeOnceOnDemand) {
    Assets::Clear();
    const char* recipe = R"({"wave": "noise", "frequency": 900, "sustain": 0.05, "decay": 0.1})";
    std::vector<std::string> errors;
    // The bare recipe is wrapped under a name for the library, so the same text can be parsed
    // alone further down and synthesised for comparison.
    SoundLibrary::LoadTexts({{"t.json", std::string(R"({"Hit": )") + recipe + "}"}}, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const AudioClip* hit = AudioClip::Find("Hit");
    ASSERT_NE(hit, nullptr);
    {
        World world;
        world.AddSystem<AudioSystem>(false);
        auto* source = world.CreateObject("Limb")->AddComponent<AudioSource>();
        source->PlayOneShot(hit);
        EXPECT_TRUE(source->IsPlaying());
        // The sound lasts 9 frames; 12 leave a margin for rounding.
        for (int i = 0; i < 12; ++i) world.Frame(kFrame);
        EXPECT_FALSE(source->IsPlaying()) << "0.15 s have passed";
    }
    // Must come before the call to samples(), which makes the clip ready.
    EXPECT_FALSE(hit->ready()) << "nothing was synthesised for a run nobody hears";
    SoundRecipe r;
    ASSERT_TRUE(SoundLibrary::ParseRecipe("t.json", recipe, r, errors));
    const std::vector<int16_t>& made = hit->samples();
    EXPECT_TRUE(hit->ready());
    EXPECT_EQ(made, Synthesize(r, AudioClip::kSampleRate));
    // Compares addresses, not contents: a second synthesis into a new buffer would hold equal
    // samples and go unnoticed.
    EXPECT_EQ(&hit->samples(), &made) << "made once";
    Assets::Clear();
}

TEST(AudioListenerTest, VolumeIsClamped) {
    AudioListener::SetVolume(1.7f);
    EXPECT_EQ(AudioListener::GetVolume(), 1);
    AudioListener::SetVolume(-2);
    EXPECT_EQ(AudioListener::GetVolume(), 0);
    AudioListener::SetVolume(0.25f);
    EXPECT_EQ(AudioListener::GetVolume(), 0.25f);
    // The volume is static, so full volume is put back for whatever runs next in this process.
    AudioListener::SetVolume(1);
}

}  // namespace
