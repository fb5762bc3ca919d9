#include "engine/audio/audio_clip.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<uint32_t> gNextId{1};
}

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate)
    : samples_(std::move(samples)), sampleRate_(sampleRate), id_(gNextId++) {
    SetName(std::move(name));
}

const AudioClip* AudioClip::Find(const std::string& name) {
    return Assets::Find<AudioClip>(name);
}

}  // namespace engine
