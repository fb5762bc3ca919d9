#pragma once
// The master bus's peak limiter: stereo-linked, with a short look-ahead so that the gain is
// already down when a peak arrives (no sample above the ceiling, ever) and a smooth release, so
// a burst of gunfire is held under the ceiling without clicks or a pumping tail.
//
// How: the gain each sample needs (ceiling / peak, at most 1) is held at its minimum over the
// look-ahead window, released slowly towards 1, and averaged over the window again; the signal
// is delayed by the window, so the averaged gain at a peak is never above the gain the peak
// needs. A final clamp only guards against rounding.
#include <vector>

namespace engine {

class Limiter {
  public:
    // ceiling: the highest level out (0..1 of full scale); lookahead in samples (at least 1);
    // release: seconds for the gain to recover most of the way.
    Limiter(float ceiling, int lookahead, float releaseSeconds, int sampleRate);

    // Limits interleaved stereo samples in place; the output lags the input by latency() frames.
    void Process(float* stereo, int frames);
    int latency() const { return lookahead_ - 1; }
    float ceiling() const { return ceiling_; }
    // The gain applied to the last frame processed (1: not limiting).
    float gain() const { return lastGain_; }

  private:
    float ceiling_;
    int lookahead_;
    float release_;
    std::vector<float> need_;  // the gain each frame of the window needs
    std::vector<float> held_;  // the released minimum, over the window, for the average
    std::vector<float> delayL_, delayR_;
    int at_ = 0;
    float released_ = 1;
    double heldSum_;
    float lastGain_ = 1;
};

}  // namespace engine
