/*
 * Picks one clip at random when the component starts and plays it; the source keeps that clip.
 */
#include "frontend/random_audio.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(RandomAudio, void)

void RandomAudio::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("audioSource", audioSource);
    v("audios", audios);
}

void RandomAudio::OnStarted() {
    engine::AudioSource* src = audioSource.get();
    // An empty list has no index to draw, so it has to be ruled out before the pick.
    if (!src || audios.empty()) return;
    src->clip = audios[engine::Random::Range(0, static_cast<int>(audios.size()))];
    src->Play();
}

}  // namespace deadlanes
