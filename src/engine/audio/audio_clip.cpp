/*
 * Hands out a clip's samples through a shared future, whether they were given at construction or
 * come from a recipe. samples() and Prepare() compete for one atomic claim; the winner settles
 * which thread runs the recipe, and readers wait on pending_.
 */
#include "engine/audio/audio_clip.h"

#include <atomic>

#include "engine/audio/synthesis_pool.h"

namespace engine {
namespace {
std::atomic<uint32_t> gNextId{1};
}

// Whoever claims it first (a worker or a caller of samples()) makes the samples, once.
struct AudioClip::Making {
    explicit Making(Maker m) : make(std::move(m)) {}
    bool Claim() { return !claimed.exchange(true); }
    void Run() {
        promise.set_value(make());
        make = nullptr;  // the recipe is not needed any more
    }
    std::atomic<bool> claimed{false};
    Maker make;
    std::promise<std::vector<int16_t>> promise;
};

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate)
    : sampleCount_(samples.size()), sampleRate_(sampleRate), id_(gNextId++) {
    std::promise<std::vector<int16_t>> made;
    made.set_value(std::move(samples));
    pending_ = made.get_future().share();
    SetName(std::move(name));
}

AudioClip::AudioClip(std::string name, Maker make, size_t sampleCount, int sampleRate)
    : making_(std::make_shared<Making>(std::move(make))),
      sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      id_(gNextId++) {
    pending_ = making_->promise.get_future().share();
    SetName(std::move(name));
}

const std::vector<int16_t>& AudioClip::samples() const {
    // Losing the claim is fine: get() returns finished samples or blocks until the claimer
    // delivers them.
    if (making_ && making_->Claim()) making_->Run();
    return pending_.get();
}

void AudioClip::Prepare() const {
    // The task holds its own shared_ptr, so recipe and promise survive a clip destroyed before the
    // worker gets to them.
    if (making_ && making_->Claim()) SynthesisPool::Get().Submit([m = making_] { m->Run(); });
}

const AudioClip* AudioClip::Find(const std::string& name) {
    return Assets::Find<AudioClip>(name);
}

}  // namespace engine
