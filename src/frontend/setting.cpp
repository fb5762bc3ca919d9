/*
 * Links the slider, the audio listener and the stored preference, with the listener's volume as
 * the current level: slider moves write it and Apply reads it back. Closing has two steps, hiding
 * the canvas at once and switching its object off a second later through Sleep, which is invoked
 * by its registered name.
 */
#include "frontend/setting.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/platform/prefs.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Setting, void)

void Setting::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("canvas", canvas);
    v("audioSlider", audioSlider);
    v("audioSliderAudio", audioSliderAudio);
    v("audioSource", audioSource);
}

void Setting::RegisterMethods(engine::MethodTable<Setting>& m) {
    m.Add("Open", &Setting::Open);
    m.Add("Apply", &Setting::Apply);
    m.Add("Close", &Setting::Close);
    m.Add("Sleep", &Setting::Sleep);
}

void Setting::OnStarted() {
    engine::ui::Slider* slider = audioSlider.get();
    if (!slider) return;
    // The preference holds a fraction of the slider's range: 0.3 with a maxValue of 10 shows 3,
    // and SliderChanged divides it back to 0.3.
    slider->SetValue(engine::Prefs::GetFloat(kVolumeKey, 0) * slider->maxValue);
    // Attached only now, so showing the stored level changes nothing.
    engine::Ref<Setting> self = this;
    listener_ = slider->onValueChanged.AddListener([self](const engine::Arg& a) {
        if (Setting* s = self.get()) s->SliderChanged(a.number);
    });
}

void Setting::OnDestroyed() {
    // listener_ stays 0 until OnStarted has attached the listener, so a dialog that never started
    // removes nothing.
    if (engine::ui::Slider* slider = audioSlider.get(); slider && listener_)
        slider->onValueChanged.RemoveListener(listener_);
}

void Setting::SliderChanged(float value) {
    engine::ui::Slider* slider = audioSlider.get();
    if (!slider || slider->maxValue == 0) return;
    engine::AudioListener::SetVolume(value / slider->maxValue);
    if (engine::AudioSource* src = audioSource.get()) src->PlayOneShot(audioSliderAudio);
}

void Setting::Open() {
    engine::ui::Canvas* c = canvas.get();
    if (!c) return;
    // Reopened within the second after closing: the pending hide must not close it again.
    CancelInvoke("Sleep");
    c->SetEnabled(true);
    c->gameObject()->SetActive(true);
}

void Setting::Apply() {
    // Taken from the listener, so an untouched slider stores the volume in force, not the level
    // shown.
    engine::Prefs::SetFloat(kVolumeKey, engine::AudioListener::GetVolume());
    engine::Prefs::Save();
    Close();
}

void Setting::Close() {
    if (engine::ui::Canvas* c = canvas.get()) c->SetEnabled(false);
    Invoke("Sleep", 1);
}

void Setting::Sleep() {
    if (engine::ui::Canvas* c = canvas.get()) c->gameObject()->SetActive(false);
}

}  // namespace deadlanes
