#pragma once
// A sound emitter on an object: one main clip (Play, Pause, Stop, loop) and any number of
// overlapping one-shots. Sources keep their own time, advanced by the AudioSystem each frame in
// real (unscaled) time at the source's pitch, so IsPlaying turns false once a clip's length has
// passed, with a sound device or without. Disabling the source stops it and a disabled source
// plays nothing; enabling it plays the clip when playOnAwake is set (as at creation).
// A spatial clip (most of the street's sounds) is panned by the source's x against the main
// camera and quieter the further off it sounds (spatial.h), followed every frame; a source on
// an interface object (one with a RectTransform) is never placed.
#include <vector>

#include "engine/core/component.h"

namespace engine {

class AudioClip;
class AudioBackend;

class AudioSource : public Component {
    DL_COMPONENT(AudioSource)
  public:
    AudioSource();
    ~AudioSource() override;

    const AudioClip* clip = nullptr;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed (and pitch)
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    bool ignoreListenerPause = false;  // keeps playing while AudioListener is paused (menu sounds)

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<AudioSource>& m);

    // Plays clip from the start (or from the time set while stopped); one-shots go on.
    void Play();
    void Pause();
    void UnPause();
    // Stops the clip and every one-shot.
    void Stop();
    // Plays another clip over whatever sounds, at volume x volumeScale.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1);
    // Sounding now: the clip or a one-shot, not paused.
    bool IsPlaying() const;
    bool IsPaused() const { return paused_; }
    // Seconds into the clip.
    float time() const;
    void SetTime(float seconds);
    float clipLength() const;
    size_t oneShotCount() const { return shots_.size(); }
    // Has a clip or a one-shot under way (paused or not): the only sources Advance changes.
    bool HasVoices() const { return playing_ || !shots_.empty(); }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    // Called by the AudioSystem once a frame with the real time that passed.
    void Advance(float dt, AudioBackend& backend, bool listenerPaused, float listenerVolume);
    static const std::vector<AudioSource*>& All();

  private:
    struct Voice {
        const AudioClip* clip = nullptr;
        float time = 0;
        float volumeScale = 1;
        int id = 0;  // the backend's voice, 0 when silent
        float sentVolume = -1;
        // The backend could not sound the clip yet when the voice began (its samples or the
        // device's copy of them were still being made): the source keeps time and hands the
        // voice to the backend once it is ready.
        bool waiting = false;
        bool loops = false;
        bool spatial = false;  // panned and attenuated by the source's place against the ears
        float sentPan = 0;
    };
    struct Level {
        float volume, pan;
    };
    AudioBackend* Backend() const;
    Level VoiceLevel(const Voice& v, float listenerVolume) const;
    void StopVoice(Voice& v);
    void EndVoice(Voice& v);  // its time is up
    void StartVoice(Voice& v, float offset, bool loops);
    // Pauses or resumes every sounding voice (the main clip and the one-shots) in the backend.
    void SetVoicesPaused(AudioBackend& b, bool paused);

    bool playing_ = false;  // the main clip
    Voice main_;
    std::vector<Voice> shots_;
    bool paused_ = false;
    bool backendPaused_ = false;
    float startTime_ = 0;
    size_t registryIndex_;
};

}  // namespace engine
