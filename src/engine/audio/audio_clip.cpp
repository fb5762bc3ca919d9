#include "engine/audio/audio_clip.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint32_t> gNextId{1};
}

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate)
    : sampleCount_(samples.size()), sampleRate_(sampleRate), id_(gNextId++) {
    std::promise<std::vector<int16_t>> made;
    made.set_value(std::move(samples));
    pending_ = made.get_future().share();
    SetName(std::move(name));
}

AudioClip::AudioClip(std::string name, std::shared_future<std::vector<int16_t>> samples,
                     size_t sampleCount, int sampleRate)
    : pending_(std::move(samples)),
      sampleCount_(sampleCount),
      sampleRate_(sampleRate),
      id_(gNextId++) {
    SetName(std::move(name));
}

const AudioClip* AudioClip::Find(const std::string& name) {
    return Assets::Find<AudioClip>(name);
}

}  // namespace engine
