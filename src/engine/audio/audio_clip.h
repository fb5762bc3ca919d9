#pragma once
// A sound: mono 16-bit PCM samples made from a recipe in content/sounds (sound_library.h). The
// library synthesises its clips on worker threads while the game starts, so a clip's samples may
// still be in the making: its length is known at once, samples() waits for them, and ready()
// tells whether waiting is needed.
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

class AudioClip : public Asset {
  public:
    static constexpr const char* kAssetKind = "audio";
    static constexpr int kSampleRate = 44100;

    AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate = kSampleRate);
    // Samples still being made elsewhere; sampleCount is how many there will be.
    AudioClip(std::string name, std::shared_future<std::vector<int16_t>> samples,
              size_t sampleCount, int sampleRate = kSampleRate);

    const std::vector<int16_t>& samples() const { return pending_.get(); }
    bool ready() const {
        return pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return 1; }
    // Seconds.
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(sampleCount_) / sampleRate_ : 0;
    }
    // Unique for the run; backends index their buffers by it.
    uint32_t id() const { return id_; }

    // The content clip of that name, or nullptr.
    static const AudioClip* Find(const std::string& name);

  private:
    std::shared_future<std::vector<int16_t>> pending_;
    size_t sampleCount_;
    int sampleRate_;
    uint32_t id_;
};

}  // namespace engine
