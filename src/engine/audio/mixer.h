#pragma once
// Private to the audio layer. The game's own stereo mixer, which the sound device's thread asks
// for samples (sdl_audio_backend.cpp); without a device the tests drive it directly.
//
// Voices: a clip read at its pitch (resampled on the fly), with a level and a pan, a short fade
// in at every onset and a short fade out at every stop, cut or pause, so nothing clicks. Voices
// are bounded per sound kind (AudioClip::kind, maxVoices): a one-shot of a kind started within
// kMergeSeconds of that kind's newest voice joins it instead (forty shotguns in one moment sound
// as one, as loud as the loudest, never as a comb of copies a few milliseconds apart), and a kind
// sounding its most voices fades its oldest out for the newcomer. When kMaxVoices sound, the
// one-shot nearest its end makes way; loops (music, the day's bed, engines) are never cut.
//
// The master bus: the sum times kHeadroom, a DC blocker, and the look-ahead limiter (limiter.h)
// with its ceiling at kCeiling, so however many guns fire nothing clips.
#include <cstdint>
#include <future>
#include <vector>

#include "engine/audio/limiter.h"

namespace engine {

class AudioClip;

class Mixer {
  public:
    static constexpr int kMaxVoices = 48;
    static constexpr float kMergeSeconds = 0.035f;
    static constexpr float kHeadroom = 0.5f;   // -6 dB on the sum, before the limiter
    static constexpr float kCeiling = 0.891f;  // -1 dBFS
    static constexpr float kFadeInSeconds = 0.0015f;
    static constexpr float kFadeOutSeconds = 0.006f;

    explicit Mixer(int sampleRate);

    // The game's clock (seconds), set once a frame: voices of a kind started within
    // kMergeSeconds of each other merge.
    void SetClock(double seconds) { now_ = seconds; }
    // A voice id above 0; 0 when the voice joined another or cannot sound.
    int Start(const AudioClip& clip, float offset, float pitch, bool loop, float volume, float pan);
    void SetVolume(int voice, float volume, float pan);
    void SetPaused(int voice, bool paused);
    void Stop(int voice);
    // Interleaved stereo, each sample within +-kCeiling.
    void Mix(float* stereo, int frames);
    // Voices sounding (not fading out after a stop or a cut).
    int sounding() const;
    const Limiter& limiter() const { return limiter_; }

  private:
    struct Voice {
        int id = 0;
        std::shared_future<std::vector<int16_t>> data;  // keeps the samples alive
        const int16_t* samples = nullptr;
        size_t count = 0;
        double position = 0;  // in samples of the clip
        double step = 1;
        bool loop = false;
        uint32_t kind = 0;
        double startedAt = 0;
        float volume = 0, pan = 0;
        float left = 0, right = 0;        // target gains
        float curLeft = 0, curRight = 0;  // smoothed gains
        float fade = 0;                   // 0..1 envelope of onsets, stops and pauses
        bool paused = false, stopping = false;
        double SecondsLeft(int rate) const;
    };
    Voice* Find(int voice);
    void Cut(Voice& v) { v.stopping = true; }
    static void Aim(Voice& v);

    int rate_;
    double now_ = 0;
    int nextId_ = 1;
    std::vector<Voice> voices_;
    std::vector<float> bus_;
    float fadeIn_, fadeOut_, smooth_;
    float dcL_ = 0, dcR_ = 0, dcOutL_ = 0, dcOutR_ = 0, dcPole_;
    Limiter limiter_;
};

}  // namespace engine
