/*
 * Keeps a playback clock for each source and mirrors it as voices in the backend. Play and
 * PlayOneShot go through StartVoice, which hands the clip over at once or marks the voice as
 * waiting. Advance then moves the clocks, starts waiting voices, sends changed levels and retires
 * voices whose clip has run out. The clock, not the device, decides when a clip is over, so a
 * voice with id 0 still runs its course. The source's own pause (paused_) and the listener's
 * (backendPaused_) are tracked separately, and Advance stands still under either.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/spatial.h"
#include "engine/core/world.h"

namespace engine {
namespace {
std::vector<AudioSource*>& Registry() {
    static std::vector<AudioSource*> r;
    return r;
}
constexpr float kMinPitch = 0.01f;

// Interface objects are laid out in canvas units, not in the street: their sounds stay centred.
bool OnInterface(const GameObject& object) {
    // Matching by class name lets this file do without a header from the interface code.
    for (const Component* c : object.components())
        if (c->GetClass().name == "RectTransform") return true;
    return false;
}
}  // namespace

AudioSource::AudioSource() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

AudioSource::~AudioSource() {
    auto& r = Registry();
    // Constant-time removal: the last source moves into the freed slot and takes over its index.
    // If this source is the last one, it is assigned to itself and then popped. The order of All()
    // is therefore not stable.
    r[registryIndex_] = r.back();
    r[registryIndex_]->registryIndex_ = registryIndex_;
    r.pop_back();
}

const std::vector<AudioSource*>& AudioSource::All() {
    return Registry();
}

void AudioSource::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("clip", clip);
    v("volume", volume, Between(0, 1));
    v("pitch", pitch, Between(0.01, 10));
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("mute", mute);
    v("ignoreListenerPause", ignoreListenerPause);
}

void AudioSource::RegisterMethods(MethodTable<AudioSource>& m) {
    m.Add("Play", &AudioSource::Play);
    m.Add("Pause", &AudioSource::Pause);
    m.Add("UnPause", &AudioSource::UnPause);
    m.Add("Stop", &AudioSource::Stop);
    m.AddRaw("PlayOneShot", [](AudioSource& s, const Arg& a) {
        s.PlayOneShot(
            static_cast<const AudioClip*>(a.type == Arg::Type::Asset ? a.asset : nullptr));
    });
}

AudioBackend* AudioSource::Backend() const {
    // Null when the source has no object or its world has no AudioSystem. Callers then skip the
    // sound but still update their own state.
    if (!gameObject()) return nullptr;
    auto* system = gameObject()->world().GetSystem<AudioSystem>();
    return system ? &system->backend() : nullptr;
}

AudioSource::Level AudioSource::VoiceLevel(const Voice& v, float listenerVolume) const {
    // The product is clamped before distance is applied: volume 0.8, a one-shot scale of 0.5 and a
    // listener volume of 0.5 give 0.2, which DistanceGain then scales for a placed spatial voice.
    Level level{mute ? 0.0f : Clamp01(volume * v.volumeScale * listenerVolume), 0.0f};
    const AudioListener::Ears& ears = AudioListener::ears();
    if (v.spatial && ears.placed && gameObject()) {
        const float dx = gameObject()->position().x - ears.x;
        level.volume *= DistanceGain(dx, ears.halfWidth);
        level.pan = PanForOffset(dx, ears.halfWidth);
    }
    return level;
}

void AudioSource::StartVoice(Voice& v, float offset, bool loops) {
    v.time = offset;
    // Decided once per start; VoiceLevel reads the flag every frame but does not look for a
    // RectTransform again.
    v.spatial = v.clip->spatial() && gameObject() && !OnInterface(*gameObject());
    const Level level = VoiceLevel(v, AudioListener::GetVolume());
    v.sentVolume = level.volume;
    v.sentPan = level.pan;
    AudioBackend* b = Backend();
    v.loops = loops;
    // A clip that is not ready leaves id at 0, and Advance starts it later. Pitch is floored at
    // kMinPitch here and in Advance, so zero or negative values still move forward.
    v.waiting = b && !b->Ready(*v.clip, std::max(pitch, kMinPitch));
    v.id = b && !v.waiting ? b->Start(*v.clip, offset, std::max(pitch, kMinPitch), loops,
                                      level.volume, level.pan)
                           : 0;
    // A fresh voice starts unpaused in the backend, so the remembered listener pause is cleared.
    // If the listener is still paused, the next Advance sees the difference and pauses the voices
    // again.
    backendPaused_ = false;
}

void AudioSource::SetVoicesPaused(AudioBackend& b, bool paused) {
    if (playing_ && main_.id) b.SetPaused(main_.id, paused);
    for (Voice& s : shots_)
        if (s.id) b.SetPaused(s.id, paused);
}

void AudioSource::StopVoice(Voice& v) {
    if (v.id)
        if (AudioBackend* b = Backend()) b->Stop(v.id);
    v.id = 0;
}

void AudioSource::EndVoice(Voice& v) {
    // The device plays a little behind the game's clock: a one-shot that has had its time is
    // left to sound its last milliseconds out instead of being stopped; a looping voice (the
    // clip stopped looping meanwhile) is stopped.
    if (v.loops)
        StopVoice(v);
    else
        v.id = 0;
}

void AudioSource::Play() {
    // A disabled source (or one on an inactive object) stays silent.
    if (!clip || !IsActiveAndEnabled()) return;
    // Must come before main_ is replaced: the id is the only handle on the old voice, which would
    // otherwise sound on.
    if (playing_) StopVoice(main_);
    if (paused_) {
        // Play restarts a paused source; its one-shots carry on.
        paused_ = false;
        if (AudioBackend* b = Backend())
            SetVoicesPaused(*b, false);  // the main voice was stopped above
    }
    main_ = Voice{};
    main_.clip = clip;
    // A time set while stopped applies to one Play only. Past the end it is clamped to the clip's
    // length.
    float offset = std::clamp(startTime_, 0.0f, clip->length());
    startTime_ = 0;
    StartVoice(main_, offset, loop);
    playing_ = true;
}

void AudioSource::Pause() {
    if (paused_) return;
    paused_ = true;
    if (AudioBackend* b = Backend()) SetVoicesPaused(*b, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    if (backendPaused_) return;  // the listener's pause still holds them
    if (AudioBackend* b = Backend()) SetVoicesPaused(*b, false);
}

void AudioSource::Stop() {
    if (playing_) StopVoice(main_);
    playing_ = false;
    for (Voice& s : shots_) StopVoice(s);
    shots_.clear();
    paused_ = false;
    startTime_ = 0;
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    // Empty clips are refused here, so they never enter shots_ or make IsPlaying true.
    if (!oneShot || oneShot->length() <= 0 || !IsActiveAndEnabled()) return;
    Voice v;
    v.clip = oneShot;
    v.volumeScale = volumeScale;
    StartVoice(v, 0, false);
    shots_.push_back(v);
}

bool AudioSource::IsPlaying() const {
    return !paused_ && (playing_ || !shots_.empty());
}

float AudioSource::time() const {
    return playing_ ? main_.time : startTime_;
}

void AudioSource::SetTime(float seconds) {
    if (!playing_) {
        startTime_ = std::max(0.0f, seconds);
        return;
    }
    // Seeking restarts the voice at the new place.
    StopVoice(main_);
    StartVoice(main_, std::clamp(seconds, 0.0f, main_.clip->length()), loop);
    if (paused_ || backendPaused_)
        if (AudioBackend* b = Backend(); b && main_.id) b->SetPaused(main_.id, true);
}

float AudioSource::clipLength() const {
    return clip ? clip->length() : 0;
}

void AudioSource::OnEnabled() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisabled() {
    Stop();
}

void AudioSource::OnDestroyed() {
    Stop();
}

void AudioSource::Advance(float dt, AudioBackend& backend, bool listenerPaused,
                          float listenerVolume) {
    if (!playing_ && shots_.empty()) return;
    bool holdByListener = listenerPaused && !ignoreListenerPause;
    // The backend is told only when the listener's hold changes. If the source is paused itself,
    // its voices are already held, so just the flag is noted, and UnPause checks it before
    // resuming anything.
    if (holdByListener != backendPaused_) {
        backendPaused_ = holdByListener;
        if (!paused_) SetVoicesPaused(backend, holdByListener);
    }
    // Returning here freezes the clocks and also keeps a waiting voice from being started while it
    // is held.
    if (paused_ || holdByListener) return;
    // Clip time, not real time: a 0.016 s frame at pitch 2 moves 0.032 s into the clip.
    const float step = dt * std::max(pitch, kMinPitch);
    auto update = [&](Voice& v) {
        const Level level = VoiceLevel(v, listenerVolume);
        // Starting at v.time rather than 0 puts a late voice where it would have been, so it ends
        // on schedule.
        if (v.waiting && backend.Ready(*v.clip, std::max(pitch, kMinPitch))) {
            v.waiting = false;
            v.id = backend.Start(*v.clip, v.time, std::max(pitch, kMinPitch), v.loops, level.volume,
                                 level.pan);
        }
        if (v.id && (level.volume != v.sentVolume || std::fabs(level.pan - v.sentPan) > 1e-3f))
            backend.SetVolume(v.id, level.volume, level.pan);
        v.sentVolume = level.volume;
        v.sentPan = level.pan;
    };
    if (playing_) {
        main_.time += step;
        float len = main_.clip->length();
        if (main_.time >= len) {
            if (loop && len > 0) {
                // The remainder is kept so the loop stays in phase, even when a frame spans
                // several rounds: with a length of 0.5, a time of 1.2 becomes 0.2.
                main_.time = std::fmod(main_.time, len);
            } else {
                EndVoice(main_);
                playing_ = false;
            }
        }
        if (playing_) update(main_);
    }
    // The index moves on only when nothing was erased, since erasing shifts the next one-shot into
    // slot i.
    for (size_t i = 0; i < shots_.size();) {
        Voice& s = shots_[i];
        s.time += step;
        if (s.time >= s.clip->length()) {
            EndVoice(s);
            shots_.erase(shots_.begin() + static_cast<long>(i));
            continue;
        }
        update(s);
        ++i;
    }
}

DL_REGISTER_COMPONENT(AudioSource, void)

}  // namespace engine
