// The sound device: SDL audio, 16-bit stereo at 44.1 kHz, fed by the game's own mixer (mixer.h)
// from SDL's audio thread. The game thread starts, steers and stops voices with the device
// locked for the moment it takes; the mixer reads the clips' samples in place, at any pitch.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/mixer.h"

namespace engine {
namespace {

// The sound libraries under SDL (ALSA, PulseAudio) print their own complaints to standard error
// while they look for a device; the game says what happened itself, in one line. Their output
// is held back for the time the device opens (the game writes nothing meanwhile).
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

class SdlAudioBackend : public AudioBackend {
  public:
    ~SdlAudioBackend() override {
        if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to finish
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open(std::string& why) {
        QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return false;
        }
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = AudioClip::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (!device_) {
            why = SDL_GetError();
            return false;
        }
        mixer_ = std::make_unique<Mixer>(have.freq);
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    const char* name() const override { return "SDL audio"; }

    bool Ready(const AudioClip& clip, float) override {
        if (clip.ready()) return true;
        clip.Prepare();
        return false;
    }

    int Start(const AudioClip& clip, float offset, float pitch, bool loop, float volume,
              float pan) override {
        if (!clip.ready()) return 0;
        Locked lock(device_);
        return mixer_->Start(clip, offset, pitch, loop, volume, pan);
    }
    void SetVolume(int voice, float volume, float pan) override {
        Locked lock(device_);
        mixer_->SetVolume(voice, volume, pan);
    }
    void SetPaused(int voice, bool paused) override {
        Locked lock(device_);
        mixer_->SetPaused(voice, paused);
    }
    void Stop(int voice) override {
        Locked lock(device_);
        mixer_->Stop(voice);
    }
    void NewFrame(double seconds) override {
        Locked lock(device_);
        mixer_->SetClock(seconds);
    }
    int sounding() override {
        Locked lock(device_);
        return mixer_->sounding();
    }

  private:
    struct Locked {
        explicit Locked(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
        ~Locked() { SDL_UnlockAudioDevice(device); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        SDL_AudioDeviceID device;
    };

    static void SDLCALL Callback(void* self, Uint8* stream, int len) {
        static_cast<SdlAudioBackend*>(self)->Fill(reinterpret_cast<Sint16*>(stream),
                                                  len / static_cast<int>(sizeof(Sint16) * 2));
    }
    void Fill(Sint16* out, int frames) {
        buffer_.resize(static_cast<size_t>(frames) * 2);
        mixer_->Mix(buffer_.data(), frames);
        for (size_t i = 0; i < buffer_.size(); ++i)
            out[i] = static_cast<Sint16>(std::lround(std::clamp(buffer_[i], -1.0f, 1.0f) * 32767));
    }

    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<Mixer> mixer_;
    std::vector<float> buffer_;  // the audio thread's
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& why) {
    auto b = std::make_unique<SdlAudioBackend>();
    if (!b->Open(why)) return nullptr;
    return b;
}

}  // namespace engine
