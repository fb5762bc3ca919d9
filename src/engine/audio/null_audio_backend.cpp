#include "engine/audio/audio_backend.h"

namespace engine {
namespace {

// Plays nothing and needs no samples; voices get ids so sources treat them like real ones.
class NullAudioBackend : public AudioBackend {
  public:
    const char* name() const override { return "null"; }
    int Start(const AudioClip&, float, float, bool, float, float) override { return next_++; }
    void SetVolume(int, float, float) override {}
    void SetPaused(int, bool) override {}
    void Stop(int) override {}

  private:
    int next_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeNullAudioBackend() {
    return std::make_unique<NullAudioBackend>();
}

}  // namespace engine
