/*
 * Turns the game's sound on and off with one button. The listener's volume is the state that
 * counts: the picture is drawn from it, and the player record carries it over to the next scene.
 */
#include "frontend/audio_control.h"

#include "data/do.h"
#include "engine/audio/audio_listener.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(AudioControl, void)

void AudioControl::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("onSprite", onSprite);
    v("offSprite", offSprite);
    v("image", image);
}

void AudioControl::RegisterMethods(engine::MethodTable<AudioControl>& m) {
    m.Add("Switch", &AudioControl::Switch);
    m.Add("UpdateImage", &AudioControl::UpdateImage);
}

void AudioControl::OnCreated() {
    // The volume goes in before the picture is chosen, because UpdateImage reads it back from the
    // listener.
    engine::AudioListener::SetVolume(DO::Player().audioVolume);
    UpdateImage();
}

void AudioControl::Switch() {
    // Only an exact 0 counts as off: a stored 0.4 is switched to 0, and the next press gives 1.
    float volume = engine::AudioListener::GetVolume() == 0 ? 1.0f : 0.0f;
    engine::AudioListener::SetVolume(volume);
    DO::Player().audioVolume = volume;
    DO::SavePlayer();
    UpdateImage();
}

void AudioControl::UpdateImage() {
    if (engine::ui::Image* img = image.get())
        img->SetSprite(engine::AudioListener::GetVolume() != 0 ? onSprite : offSprite);
}

}  // namespace deadlanes
