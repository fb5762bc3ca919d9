// The mix as the player hears it: the master bus's limiter, the pan and distance law, the voice
// limit per sound kind, and the fades that keep starts and stops from clicking. The mixer is
// driven directly, as the sound device's thread drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/limiter.h"
#include "engine/audio/mixer.h"
#include "engine/audio/spatial.h"

using namespace engine;

namespace {

constexpr int kRate = AudioClip::kSampleRate;

// A clip of `seconds` of the wave, at full scale unless said otherwise.
AudioClip Clip(const std::string& name, float seconds, float (*wave)(int), float level = 1) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(
            std::lround(std::clamp(wave(static_cast<int>(i)) * level, -1.0f, 1.0f) * 32767));
    return AudioClip(name, std::move(s));
}
float Sine(int i) {
    return std::sin(6.2831853f * 220 * static_cast<float>(i) / kRate);
}
float Square(int i) {
    return (i / 50) % 2 ? 1.0f : -1.0f;
}
float Blast(int i) {  // a shot: a loud crack that falls away
    const float t = static_cast<float>(i) / kRate;
    return std::exp(-t * 12) * ((i * 7919) % 200 < 100 ? 1.0f : -1.0f);
}
float Offset(int) {  // nothing but DC
    return 0.4f;
}

std::vector<float> Render(Mixer& mixer, float seconds) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate) * 2);
    for (size_t at = 0; at < out.size(); at += 2048) {
        const int frames = static_cast<int>(std::min<size_t>(2048, out.size() - at) / 2);
        mixer.Mix(out.data() + at, frames);
    }
    return out;
}
float Peak(const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}
// Energy of one channel (0 left, 1 right).
double Energy(const std::vector<float>& x, int channel) {
    double e = 0;
    for (size_t i = static_cast<size_t>(channel); i < x.size(); i += 2) e += x[i] * x[i];
    return e;
}

TEST(AudioLimiter, NoLoudMixEverPassesTheCeiling) {
    struct Case {
        const char* name;
        float (*wave)(int);
        float gain;   // how far over full scale the mix is driven
        bool shaped;  // a wave with crests, which the limiter turns down rather than flattens
    };
    const Case table[] = {
        {"a sine 12 dB over", Sine, 4, true},
        {"a square 20 dB over", Square, 10, false},
        {"forty shots at once", Blast, 40, true},
        {"a DC step far over", Offset, 8, false},
        {"a sine just over the ceiling", Sine, 0.95f, true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Limiter limiter(0.891f, 63, 0.12f, kRate);
        std::vector<float> x(512 * 86);  // half a second of stereo, in blocks as the device asks
        for (size_t f = 0; f < x.size() / 2; ++f) {
            x[2 * f] = c.wave(static_cast<int>(f)) * c.gain;
            x[2 * f + 1] = -x[2 * f] * 0.5f;
        }
        for (size_t at = 0; at < x.size(); at += 512) limiter.Process(x.data() + at, 256);
        EXPECT_LE(Peak(x), 0.891f);
        EXPECT_GT(Peak(x), 0.6f) << "limited, not silenced";
        if (c.shaped) {
            // Clipping at the ceiling would leave flat tops: many samples sitting on it.
            const auto flat =
                std::count_if(x.begin(), x.end(), [](float v) { return std::fabs(v) >= 0.89f; });
            EXPECT_LT(flat, static_cast<long>(x.size() / 50)) << "flat tops";
        }
    }
}

TEST(AudioLimiter, LeavesAQuietMixAloneButForItsDelay) {
    Limiter limiter(0.891f, 63, 0.12f, kRate);
    std::vector<float> x(4000), original;
    for (size_t f = 0; f < x.size() / 2; ++f)
        x[2 * f] = x[2 * f + 1] = Sine(static_cast<int>(f)) * 0.5f;
    original = x;
    limiter.Process(x.data(), static_cast<int>(x.size() / 2));
    const size_t lag = static_cast<size_t>(limiter.latency()) * 2;
    for (size_t i = lag; i < x.size(); ++i) ASSERT_FLOAT_EQ(x[i], original[i - lag]) << i;
    EXPECT_FLOAT_EQ(limiter.gain(), 1);
}

TEST(AudioSpatial, PanKeepsThePowerAndDistanceFadesTheLevel) {
    // Constant power across the whole pan range; the centre is full level in both ears.
    for (float pan : {-1.0f, -0.75f, -0.3f, 0.0f, 0.3f, 0.75f, 1.0f, 3.0f}) {
        StereoGains g = PanGains(pan);
        EXPECT_NEAR(g.left * g.left + g.right * g.right, 2, 1e-4f) << pan;
    }
    EXPECT_NEAR(PanGains(0).left, 1, 1e-5f);
    EXPECT_NEAR(PanGains(0).right, 1, 1e-5f);
    EXPECT_GT(PanGains(0.5f).right, PanGains(0.5f).left);
    EXPECT_GT(PanGains(-0.5f).left, PanGains(-0.5f).right);

    struct Case {
        float dx, pan, gain;  // dx in half widths of the view
    };
    const Case table[] = {
        {0, 0, 1},
        {0.2f, 0.15f, 1},
        {1, 0.75f, 1 / 1.75f},
        {-1, -0.75f, 1 / 1.75f},
        {2, 0.75f, 1 / 2.75f},
        {-6, -0.75f, 1 / 6.75f},
    };
    const float halfWidth = 5.7f;
    for (const Case& c : table) {
        EXPECT_NEAR(PanForOffset(c.dx * halfWidth, halfWidth), c.pan, 1e-4f) << c.dx;
        EXPECT_NEAR(DistanceGain(c.dx * halfWidth, halfWidth), c.gain, 1e-4f) << c.dx;
    }
    // No view, no placing.
    EXPECT_EQ(PanForOffset(3, 0), 0);
    EXPECT_EQ(DistanceGain(3, 0), 1);
}

TEST(AudioMixer, APannedVoiceSoundsOnItsSideAndTheChannelsDiffer) {
    AudioClip tone = Clip("Tone", 0.3f, Sine, 0.5f);
    for (float pan : {-0.75f, 0.75f}) {
        Mixer mixer(kRate);
        ASSERT_GT(mixer.Start(tone, 0, 1, false, 1, pan), 0);
        std::vector<float> out = Render(mixer, 0.3f);
        const double left = Energy(out, 0), right = Energy(out, 1);
        if (pan < 0)
            EXPECT_GT(left, right * 8) << "left";
        else
            EXPECT_GT(right, left * 8) << "right";
    }
}

TEST(AudioMixer, FortyShotgunsStayUnderTheCeilingAndOfNearlyNoDc) {
    AudioClip shot = Clip("Shot", 0.5f, Blast);
    shot.SetMixing("Shotgun", 3, true);
    AudioClip hum = Clip("Hum", 1, Offset);  // a clip that is all offset: the bus takes it out
    hum.SetMixing("", 0, false);
    Mixer mixer(kRate);
    mixer.Start(hum, 0, 1, true, 1, 0);
    std::vector<float> all;
    for (int burst = 0; burst < 10; ++burst) {
        mixer.SetClock(burst * 0.05);
        for (int gun = 0; gun < 40; ++gun) mixer.Start(shot, 0, 1, false, 1, (gun % 5 - 2) * 0.3f);
        std::vector<float> block = Render(mixer, 0.05f);
        all.insert(all.end(), block.begin(), block.end());
    }
    std::vector<float> tail = Render(mixer, 1.5f);
    all.insert(all.end(), tail.begin(), tail.end());
    EXPECT_LE(Peak(all), Mixer::kCeiling);
    // The last half second: only the looping offset, which the DC blocker has removed.
    double mean = 0;
    const size_t from = all.size() - static_cast<size_t>(kRate);
    for (size_t i = from; i < all.size(); ++i) mean += all[i];
    EXPECT_LT(std::fabs(mean / static_cast<double>(all.size() - from)), 0.002);
}

TEST(AudioMixer, VoicesAreLimitedPerKindAndLoopsAreNeverCut) {
    AudioClip shotA = Clip("ShotA", 2, Sine, 0.1f), shotB = Clip("ShotB", 2, Sine, 0.1f);
    shotA.SetMixing("Shotgun", 3, true);
    shotB.SetMixing("Shotgun", 3, true);  // a variant of the same kind
    AudioClip music = Clip("Music", 1, Sine, 0.1f);
    Mixer mixer(kRate);
    ASSERT_GT(mixer.Start(music, 0, 1, true, 1, 0), 0);

    // Forty in one moment, of either variant: one voice.
    int started = 0;
    for (int i = 0; i < 40; ++i)
        started += mixer.Start(i % 2 ? shotA : shotB, 0, 1, false, 1, 0) > 0;
    EXPECT_EQ(started, 1);
    EXPECT_EQ(mixer.sounding(), 2) << "the music and one shot";
    // Just after (within the merge time) they still join it; later ones are voices of their own,
    // three at most, the oldest fading out for the newest.
    mixer.SetClock(0.02);
    EXPECT_EQ(mixer.Start(shotA, 0, 1, false, 1, 0), 0);
    for (int i = 1; i <= 6; ++i) {
        mixer.SetClock(0.1 * i);
        EXPECT_GT(mixer.Start(shotA, 0, 1, false, 1, 0), 0) << i;
        EXPECT_EQ(mixer.sounding(), 1 + std::min(i + 1, 3)) << i;
    }

    // Every other kind has its own limit; when the mixer is full the shortest one-shot makes
    // way, never the loop.
    std::vector<AudioClip> hits;
    hits.reserve(60);
    for (int i = 0; i < 60; ++i)
        hits.push_back(Clip("Hit" + std::to_string(i), 1 + i * 0.01f, Sine, 0.1f));
    for (AudioClip& hit : hits) mixer.Start(hit, 0, 1, false, 1, 0);
    EXPECT_EQ(mixer.sounding(), Mixer::kMaxVoices);
    Render(mixer, 0.1f);
    std::vector<float> out = Render(mixer, 0.05f);
    EXPECT_GT(Peak(out), 0.0f);
    for (int i = 0; i < 200; ++i) mixer.Start(hits[static_cast<size_t>(i % 60)], 0, 1, false, 1, 0);
    EXPECT_EQ(mixer.sounding(), Mixer::kMaxVoices);
    Render(mixer, 2.5f);  // every one-shot has ended
    EXPECT_EQ(mixer.sounding(), 1) << "the music kept its voice";
}

TEST(AudioMixer, StartsStopsAndPausesFadeInsteadOfClicking) {
    // A sine of 0.4 at the bus moves at most 0.0125 from one sample to the next; a start, stop
    // or pause at its crest without a fade would jump by 0.4 in one sample.
    AudioClip tone = Clip("Tone", 2, Sine, 0.8f);
    Mixer mixer(kRate);
    const int voice = mixer.Start(tone, 0.3711f, 1, false, 1, 0);  // part-way in: an onset
    ASSERT_GT(voice, 0);
    std::vector<float> all = Render(mixer, 0.05f);
    auto more = [&](float seconds) {
        std::vector<float> x = Render(mixer, seconds);
        all.insert(all.end(), x.begin(), x.end());
    };
    mixer.SetPaused(voice, true);
    more(0.05f);
    mixer.SetPaused(voice, false);
    more(0.05f);
    mixer.Stop(voice);
    more(0.05f);
    EXPECT_EQ(mixer.sounding(), 0);
    float worst = 0;
    for (size_t i = 2; i < all.size(); i += 2)
        worst = std::max(worst, std::fabs(all[i] - all[i - 2]));
    EXPECT_LT(worst, 0.03f);
    EXPECT_GT(Peak(all), 0.3f) << "it did sound";
    EXPECT_LT(Peak(std::vector<float>(all.end() - 400, all.end())), 1e-3f) << "silent after";
}

}  // namespace
