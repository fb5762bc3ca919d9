/*
 * Mixes the active voices into one stereo stream. Start applies the merge and voice limits and
 * adds a voice; SetVolume, SetPaused and Stop only change targets or flags on it, and Mix turns
 * those into ramps as it renders. A stopped voice therefore stays in voices_ until Mix has faded
 * it out, but Find, sounding and the limits ignore it at once. The mixer takes no lock, so callers
 * must keep Mix and the other calls from overlapping.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/spatial.h"

namespace engine {

// Step is clip samples per output frame: 22050 samples left at step 2 and a rate of 44100 give
// 0.25 s.
double Mixer::Voice::SecondsLeft(int rate) const {
    return (static_cast<double>(count) - position) / std::max(1e-6, step) / rate;
}

// Fades are stored as steps per output frame: at 44100 Hz the 0.0015 s fade-in takes about 66
// frames.
Mixer::Mixer(int sampleRate)
    : rate_(std::max(8000, sampleRate)),
      fadeIn_(1 / (kFadeInSeconds * static_cast<float>(rate_))),
      fadeOut_(1 / (kFadeOutSeconds * static_cast<float>(rate_))),
      smooth_(1 - std::exp(-1 / (0.01f * static_cast<float>(rate_)))),
      dcPole_(1 - 6.2831853f * 8 / static_cast<float>(rate_)),
      limiter_(kCeiling, std::max(1, rate_ / 700), 0.12f, rate_) {
    // Room beyond kMaxVoices, because voices that are fading out remain in the list beside their
    // replacements.
    voices_.reserve(kMaxVoices * 2);
}

void Mixer::Aim(Voice& v) {
    StereoGains g = PanGains(v.pan);
    const float level = std::clamp(v.volume, 0.0f, 1.0f);
    v.left = g.left * level;
    v.right = g.right * level;
}

Mixer::Voice* Mixer::Find(int voice) {
    for (Voice& v : voices_)
        if (v.id == voice && !v.stopping) return &v;
    return nullptr;
}

int Mixer::sounding() const {
    int n = 0;
    for (const Voice& v : voices_) n += v.stopping ? 0 : 1;
    return n;
}

int Mixer::Start(const AudioClip& clip, float offset, float pitch, bool loop, float volume,
                 float pan) {
    // Waits here if the samples are not made yet. The handle moves into the voice, so the samples
    // pointer stays valid even if the clip goes away.
    auto data = clip.samplesHandle();
    const std::vector<int16_t>& samples = data.get();
    if (samples.empty()) return 0;
    const double start = std::max(0.0f, offset) * clip.sampleRate();
    if (!loop && start >= static_cast<double>(samples.size())) return 0;
    if (!loop) {
        Voice* newest = nullptr;
        Voice* oldest = nullptr;
        int count = 0;
        for (Voice& v : voices_) {
            if (v.stopping || v.loop || v.kind != clip.kind()) continue;
            ++count;
            if (!newest || v.id > newest->id) newest = &v;
            if (!oldest || v.id < oldest->id) oldest = &v;
        }
        // Starts at clock 10.00 and 10.02 are 0.02 s apart and merge. The newest voice takes the
        // louder volume but keeps its own pan and position, and the caller gets 0, so it cannot
        // control the shared voice.
        if (newest && now_ - newest->startedAt < kMergeSeconds) {
            if (volume > newest->volume) {
                newest->volume = volume;
                Aim(*newest);
            }
            return 0;
        }
        // With a limit of 4, a fifth one-shot cuts the oldest. Ids only grow, so the lowest id is
        // the oldest voice.
        if (count >= std::max(1, clip.maxVoices())) Cut(*oldest);
    }
    if (sounding() >= kMaxVoices) {
        Voice* shortest = nullptr;
        for (Voice& v : voices_)
            if (!v.stopping && !v.loop &&
                (!shortest || v.SecondsLeft(rate_) < shortest->SecondsLeft(rate_)))
                shortest = &v;
        if (!shortest) return 0;  // every voice loops: the newcomer stays silent
        Cut(*shortest);
    }
    Voice v;
    v.id = nextId_++;
    v.samples = samples.data();
    v.count = samples.size();
    v.data = std::move(data);
    v.position = loop ? std::fmod(start, static_cast<double>(v.count)) : start;
    // A 22050 Hz clip at pitch 1 on a 44100 Hz output steps 0.5 samples per frame.
    v.step = std::clamp(pitch, 0.01f, 8.0f) * clip.sampleRate() / static_cast<double>(rate_);
    v.loop = loop;
    v.kind = clip.kind();
    v.startedAt = now_;
    v.volume = volume;
    v.pan = pan;
    Aim(v);
    // Starts at the target gains, so the pan does not sweep in from silence; the onset is softened
    // by fade alone.
    v.curLeft = v.left;
    v.curRight = v.right;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::SetVolume(int voice, float volume, float pan) {
    if (Voice* v = Find(voice)) {
        v->volume = volume;
        v->pan = pan;
        // Only the targets move; Mix glides the current gains towards them, so a sudden change
        // does not click.
        Aim(*v);
    }
}

void Mixer::SetPaused(int voice, bool paused) {
    if (Voice* v = Find(voice)) v->paused = paused;
}

void Mixer::Stop(int voice) {
    if (Voice* v = Find(voice)) Cut(*v);
}

void Mixer::Mix(float* stereo, int frames) {
    const size_t n = static_cast<size_t>(std::max(0, frames)) * 2;
    bus_.assign(n, 0.0f);
    for (Voice& v : voices_) {
        for (size_t f = 0; f < n; f += 2) {
            const bool closing = v.stopping || v.paused;
            if (closing) {
                // A fully faded voice stops before its position advances, so a paused one resumes
                // where it fell silent.
                if (v.fade <= 0) break;
                v.fade = std::max(0.0f, v.fade - fadeOut_);
            } else if (v.fade < 1) {
                v.fade = std::min(1.0f, v.fade + fadeIn_);
            }
            const size_t i = static_cast<size_t>(v.position);
            if (i >= v.count) {  // the end of a one-shot
                v.stopping = true;
                v.fade = 0;
                break;
            }
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            const float a = v.samples[i];
            // Linear interpolation: position 10.25 between samples 100 and 200 reads 125. After
            // the last sample, a loop blends into its first and a one-shot into silence.
            const float b = i + 1 < v.count ? v.samples[i + 1] : v.loop ? v.samples[0] : 0.0f;
            const float s = (a + (b - a) * frac) * (1.0f / 32768.0f) * v.fade;
            v.curLeft += (v.left - v.curLeft) * smooth_;
            v.curRight += (v.right - v.curRight) * smooth_;
            bus_[f] += s * v.curLeft;
            bus_[f + 1] += s * v.curRight;
            v.position += v.step;
            if (v.loop && v.position >= static_cast<double>(v.count))
                v.position -= static_cast<double>(v.count);
        }
    }
    // Paused voices also reach fade 0 but are kept, because stopping is not set on them.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.stopping && v.fade <= 0; }),
                  voices_.end());
    // Headroom and the DC blocker (a first-order high-pass at 8 Hz), then the limiter.
    for (size_t f = 0; f < n; f += 2) {
        const float l = bus_[f] * kHeadroom, r = bus_[f + 1] * kHeadroom;
        // A constant input cancels in l - dcL_, and what remains decays by dcPole_ each frame. The
        // previous input and output are kept between calls, so blocks join without a step.
        dcOutL_ = l - dcL_ + dcPole_ * dcOutL_;
        dcOutR_ = r - dcR_ + dcPole_ * dcOutR_;
        dcL_ = l;
        dcR_ = r;
        stereo[f] = dcOutL_;
        stereo[f + 1] = dcOutR_;
    }
    limiter_.Process(stereo, frames);
}

}  // namespace engine
