#pragma once
// A sound: mono 16-bit PCM samples made at start from a recipe in content/sounds (sound_library.h).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

class AudioClip : public Asset {
  public:
    static constexpr const char* kAssetKind = "audio";
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate = kSampleRate);

    const std::vector<int16_t>& samples() const { return samples_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return 1; }
    // Seconds.
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / sampleRate_ : 0;
    }
    // Unique for the run; backends index their buffers by it.
    uint32_t id() const { return id_; }

    // The content clip of that name, or nullptr.
    static const AudioClip* Find(const std::string& name);

  private:
    std::vector<int16_t> samples_;
    int sampleRate_;
    uint32_t id_;
};

}  // namespace engine
