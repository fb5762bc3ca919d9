/*
 * Moves the source's volume a small step toward defaultVolume or toward zero on each fixed update,
 * as active says. The volume the source has at creation becomes defaultVolume, so it sets the
 * level at which fading in stops.
 */
#include "frontend/background_music.h"

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BackgroundMusic, void)

void BackgroundMusic::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("defaultVolume", defaultVolume);
    v("fadeValue", fadeValue);
    v("active", active);
    v("audioSource", audioSource);
}

void BackgroundMusic::RegisterMethods(engine::MethodTable<BackgroundMusic>& m) {
    // A single call to FadeIn or FadeOut moves the volume by one step only; a whole fade needs
    // SetActive.
    m.Add("FadeIn", &BackgroundMusic::FadeIn);
    m.Add("FadeOut", &BackgroundMusic::FadeOut);
    m.Add("SetActive", &BackgroundMusic::SetActive);
}

void BackgroundMusic::OnCreated() {
    if (engine::AudioSource* src = audioSource.get()) defaultVolume = src->volume;
    gameObject()->world().KeepAcrossScenes(gameObject()->root());
    BackgroundMusic* live = instance_.get();
    if (!live)
        instance_.set(this);
    else if (live != this)
        engine::Destroy(gameObject());
}

void BackgroundMusic::OnFixedUpdate() {
    if (active)
        FadeIn();
    else
        FadeOut();
}

void BackgroundMusic::FadeIn() {
    engine::AudioSource* src = audioSource.get();
    // With fadeValue 0.1 and a deltaTime of 0.02 a call adds 0.002; at defaultVolume or above it
    // adds nothing.
    if (src && src->volume < defaultVolume) src->volume += fadeValue * engine::Time::deltaTime();
}

void BackgroundMusic::FadeOut() {
    engine::AudioSource* src = audioSource.get();
    if (src && src->volume > 0) src->volume -= fadeValue * engine::Time::deltaTime();
}

}  // namespace deadlanes
