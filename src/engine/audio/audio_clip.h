#pragma once
// A sound: mono 16-bit PCM samples made from a recipe in content/sounds (sound_library.h). A
// recipe is synthesised once, when its samples are first needed: on the worker threads ahead of
// time where sound is heard (Prepare; the sound device asks for every clip while the game
// starts), or by the first caller of samples(). Headless runs never hear a clip and never make
// its samples. A clip's length is known at once; ready() tells whether samples() would wait.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

class AudioClip : public Asset {
  public:
    static constexpr const char* kAssetKind = "audio";
    static constexpr int kSampleRate = 44100;
    using Maker = std::function<std::vector<int16_t>()>;

    AudioClip(std::string name, std::vector<int16_t> samples, int sampleRate = kSampleRate);
    // Samples made by make when first needed; sampleCount is how many there will be.
    AudioClip(std::string name, Maker make, size_t sampleCount, int sampleRate = kSampleRate);

    // The samples; made here and now if nobody has begun making them, waited for if a worker
    // is making them.
    const std::vector<int16_t>& samples() const;
    // The made samples, held for as long as the handle lives (work that may outlast the clip).
    std::shared_future<std::vector<int16_t>> samplesHandle() const {
        samples();
        return pending_;
    }
    bool ready() const {
        return pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    // Has the samples made on a worker thread, unless they are made or being made already.
    void Prepare() const;
    int sampleRate() const { return sampleRate_; }
    int channels() const { return 1; }
    // Seconds.
    float length() const {
        return sampleRate_ > 0 ? static_cast<float>(sampleCount_) / sampleRate_ : 0;
    }
    // Unique for the run; backends index their buffers by it.
    uint32_t id() const { return id_; }

    // How the mixer treats the clip: voices of one kind (variants of a sound share a kind; by
    // default a clip is a kind of its own) are limited to maxVoices at once; a spatial clip is
    // panned and attenuated by where its source stands against the camera (the interface, music
    // and stings are not).
    uint32_t kind() const { return kind_; }
    int maxVoices() const { return maxVoices_; }
    bool spatial() const { return spatial_; }
    void SetMixing(const std::string& kind, int maxVoices, bool spatial);
    static constexpr int kDefaultMaxVoices = 4;

    // The content clip of that name, or nullptr.
    static const AudioClip* Find(const std::string& name);

  private:
    struct Making;
    std::shared_ptr<Making> making_;  // shared with the worker that makes the samples
    std::shared_future<std::vector<int16_t>> pending_;
    size_t sampleCount_;
    int sampleRate_;
    uint32_t id_;
    uint32_t kind_;
    int maxVoices_ = kDefaultMaxVoices;
    bool spatial_ = true;
};

}  // namespace engine
