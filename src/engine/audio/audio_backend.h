#pragma once
// Private to the audio layer. Where voices sound: the sound device (SDL audio, mixed by the
// game's own mixer, mixer.h), or nothing at all (headless runs and machines without a sound
// device). Timing is kept by the sources themselves, so both behave the same.
#include <memory>
#include <string>

namespace engine {

class AudioClip;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    // Whether Start would sound the clip at the pitch now; when not, what it needs (the samples,
    // a device chunk) is being made elsewhere and the caller asks again on a later frame.
    virtual bool Ready(const AudioClip&, float /*pitch*/) { return true; }
    // Starts the clip at offset seconds, at volume 0..1 and pan -1 (left) .. 1 (right); a voice
    // id above 0, or 0 when it cannot sound (it joined another voice of its kind, no room, no
    // device): the caller then keeps time for a silent voice.
    virtual int Start(const AudioClip& clip, float offset, float pitch, bool loop, float volume,
                      float pan) = 0;
    virtual void SetVolume(int voice, float volume, float pan) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    virtual void Stop(int voice) = 0;
    // A game frame begins, at seconds of real time since the backend opened.
    virtual void NewFrame(double /*seconds*/) {}
    // Voices sounding now; 0 for a backend that sounds nothing.
    virtual int sounding() { return 0; }
};

std::unique_ptr<AudioBackend> MakeNullAudioBackend();
// nullptr (with the reason in why) when the sound device cannot be opened.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& why);

}  // namespace engine
