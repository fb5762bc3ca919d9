#pragma once
// The sound subsystem (order 500): picks the backend (the sound device, or the null backend in
// headless runs and when no device opens) and, at the start of every frame, places the
// listener's ears at the main camera and advances every source by the real time that passed,
// pausing and resuming voices with the AudioListener.
#include <memory>
#include <vector>

#include "engine/core/system.h"

namespace engine {

struct EngineOptions;
class AudioBackend;
class AudioSource;

class AudioSystem : public System {
  public:
    // useDevice: try the sound device; falls back to the null backend (one log line) if it fails.
    explicit AudioSystem(bool useDevice);
    ~AudioSystem() override;
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);

    void PollInput(World& world) override;

    AudioBackend& backend() { return *backend_; }
    bool usesDevice() const { return device_; }

  private:
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioSource*> sources_;  // this frame's copy of the list, kept warm
    bool device_ = false;
    double clock_ = 0;  // real seconds of frames so far
};

}  // namespace engine
