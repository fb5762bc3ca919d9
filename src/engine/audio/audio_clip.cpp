#include "engine/audio/audio_clip.h"

#include <atomic>
#include <map>
#include <mutex>

#include "engine/audio/synthesis_pool.h"

namespace engine {
namespace {
std::atomic<uint32_t> gNextId{1};

// Named kinds get ids of their own, apart from the clips' ids (a clip alone is its own kind).
uint32_t KindId(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, uint32_t> kinds;
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, added] = kinds.emplace(name, 0x80000000u + static_cast<uint32_t>(kinds.size()));
    return it->second;
}
}  // namespace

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
    : sampleCount_(samples.size()), sampleRate_(sampleRate), id_(gNextId++), kind_(id_) {
    std::promise<std::vector<int16_t>> made;
    made.set_value(std::move(samples));
    pending_ = made.get_future().share();
    SetName(std::move(name));
}

AudioClip::AudioClip(std::string name, Maker make, size_t sampleCount, int sampleRate)
    : making_(std::make_shared<Making>(std::move(make))),
      sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      id_(gNextId++),
      kind_(id_) {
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

void AudioClip::SetMixing(const std::string& kind, int maxVoices, bool spatial) {
    kind_ = kind.empty() ? id_ : KindId(kind);
    maxVoices_ = maxVoices > 0 ? maxVoices : kDefaultMaxVoices;
    spatial_ = spatial;
}

const AudioClip* AudioClip::Find(const std::string& name) {
    return Assets::Find<AudioClip>(name);
}

}  // namespace engine
