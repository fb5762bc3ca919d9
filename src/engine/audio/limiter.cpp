/*
 * Turns a stereo signal down ahead of its peaks, using ring buffers that share the index at_ for
 * needed gains, held gains and delayed samples. This state carries over between Process calls, so
 * blocks must be fed in order, and their sizes do not affect the result.
 */
#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

Limiter::Limiter(float ceiling, int lookahead, float releaseSeconds, int sampleRate)
    : ceiling_(std::clamp(ceiling, 0.01f, 1.0f)),
      lookahead_(std::max(1, lookahead)),
      release_(1 - std::exp(-1 / (std::max(1e-3f, releaseSeconds) *
                                  static_cast<float>(std::max(1, sampleRate))))),
      need_(static_cast<size_t>(lookahead_), 1.0f),
      held_(static_cast<size_t>(lookahead_), 1.0f),
      delayL_(static_cast<size_t>(lookahead_), 0.0f),
      delayR_(static_cast<size_t>(lookahead_), 0.0f),
      heldSum_(lookahead_) {}

void Limiter::Process(float* stereo, int frames) {
    const size_t n = static_cast<size_t>(lookahead_);
    for (int f = 0; f < frames; ++f) {
        float& l = stereo[2 * f];
        float& r = stereo[2 * f + 1];
        const float peak = std::max(std::fabs(l), std::fabs(r));
        const size_t i = static_cast<size_t>(at_);
        // With a ceiling of 0.8, a peak of 1.6 needs a gain of 0.5. Silence takes the other
        // branch, so there is no division by zero.
        need_[i] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        // The smallest gain any frame of the window needs.
        float windowMin = 1;
        for (float g : need_) windowMin = std::min(windowMin, g);
        released_ = std::min(windowMin, released_ + (1 - released_) * release_);
        heldSum_ += released_ - held_[i];
        held_[i] = released_;
        // The average over the window; recomputed now and then so rounding cannot build up.
        if (i == 0) {
            heldSum_ = 0;
            for (float g : held_) heldSum_ += g;
        }
        const float gain = static_cast<float>(std::min(1.0, heldSum_ / static_cast<double>(n)));
        // The frame that entered lookahead - 1 frames ago leaves now, at this gain.
        const size_t out = (i + 1) % n;
        // Slot out is the oldest: with n = 4 and i = 2, slot 3 was written three frames ago. With
        // n = 1 it still holds the previous frame, so the current input is used directly.
        const float dl = n == 1 ? l : delayL_[out];
        const float dr = n == 1 ? r : delayR_[out];
        // l and r refer into the caller's buffer, so the input must be saved before the output
        // overwrites it.
        delayL_[i] = l;
        delayR_[i] = r;
        l = std::clamp(dl * gain, -ceiling_, ceiling_);
        r = std::clamp(dr * gain, -ceiling_, ceiling_);
        lastGain_ = gain;
        at_ = static_cast<int>(out);
    }
}

}  // namespace engine
