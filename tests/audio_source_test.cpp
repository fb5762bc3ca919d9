// Sound sources keep time the same way with or without a device: the null backend is used here.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sound_library.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// A clip of exactly `seconds` of silence-free samples.
AudioClip MakeClip(float seconds) {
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
    EXPECT_EQ(FramesUntilSilent(), 15);
    EXPECT_NEAR(source->time(), 0, 1e-6) << "stopped sources read time 0";
}

TEST_F(AudioWorld, LoopingClipKeepsPlayingAndWrapsItsTime) {
    source->clip = &tenth;
    source->loop = true;
    source->Play();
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
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    source->UnPause();
    EXPECT_NEAR(source->time(), 10 * kFrame, 1e-4);

    AudioListener::SetPause(true);
    AudioSource* menu = world.CreateObject("Menu")->AddComponent<AudioSource>();
    menu->ignoreListenerPause = true;
    menu->PlayOneShot(&tenth);
    for (int i = 0; i < 100; ++i) world.Frame(kFrame);
    EXPECT_NEAR(source->time(), 10 * kFrame, 1e-4) << "the listener's pause holds it";
    EXPECT_FALSE(menu->IsPlaying()) << "menu sounds play through the pause";
    AudioListener::SetPause(false);
    EXPECT_EQ(FramesUntilSilent(), 20);
}

TEST_F(AudioWorld, PlayOnAwakeAndDisablingStops) {
    GameObject* o = world.CreateObject("Music");
    o->SetActive(false);
    auto* music = o->AddComponent<AudioSource>();
    music->clip = &half;
    EXPECT_FALSE(music->IsPlaying());
    o->SetActive(true);
    EXPECT_TRUE(music->IsPlaying()) << "playOnAwake plays when the source comes alive";
    music->PlayOneShot(&tenth);
    music->SetEnabled(false);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->oneShotCount(), 0u);
    music->Play();
    music->PlayOneShot(&tenth);
    EXPECT_FALSE(music->IsPlaying()) << "a disabled source plays nothing";
}

TEST(AudioListenerTest, VolumeIsClamped) {
    AudioListener::SetVolume(1.7f);
    EXPECT_EQ(AudioListener::GetVolume(), 1);
    AudioListener::SetVolume(-2);
    EXPECT_EQ(AudioListener::GetVolume(), 0);
    AudioListener::SetVolume(0.25f);
    EXPECT_EQ(AudioListener::GetVolume(), 0.25f);
    AudioListener::SetVolume(1);
}

}  // namespace
