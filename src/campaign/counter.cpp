/*
 * Runs a count as a small state machine: StartCounter resets the value and sets onCount, each
 * fixed update advances it through UpdateCounter, and EndCounter stops it and fires the callback.
 * While onCount is false, updates do nothing.
 */
#include "campaign/counter.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/text/number_format.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Counter, void)

void Counter::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("number", number);
    v("countInSecond", countInSecond);
    v("format", format);
    v("countOnStart", countOnStart);
    v("customCallback", customCallback);
    v("audioSource", audioSource);
    v("textView", textView);
    v("_number", _number);
    v("onCount", onCount);
}

void Counter::RegisterMethods(engine::MethodTable<Counter>& m) {
    m.Add("StartCounter", &Counter::StartCounter);
    m.Add("UpdateCounter", &Counter::UpdateCounter);
    m.Add("EndCounter", &Counter::EndCounter);
    m.Add("PlayAudio", &Counter::PlayAudio);
}

// Takes the text and audio source from its own object, replacing any set before. The sound is held
// until StartCounter plays it.
void Counter::OnCreated() {
    textView = GetComponent<engine::ui::Text>();
    audioSource = GetComponent<engine::AudioSource>();
    if (engine::AudioSource* a = audioSource.get()) a->Pause();
}

void Counter::OnStarted() {
    if (countOnStart) StartCounter();
}

void Counter::OnFixedUpdate() {
    UpdateCounter();
}

void Counter::Show(float value) {
    if (engine::ui::Text* t = textView.get()) t->SetText(engine::FormatNumber(value, format));
}

void Counter::StartCounter() {
    _number = 0;
    onCount = true;
    Show(_number);
    if (engine::AudioSource* a = audioSource.get()) a->Play();
}

void Counter::UpdateCounter() {
    if (!onCount) return;
    // A count of no time at all arrives at once.
    if (countInSecond > 0)
        _number += number / countInSecond * engine::Time::deltaTime();
    else
        _number = number;
    Show(_number);
    // A target of zero or less ends at the first update.
    if (_number >= number) EndCounter();
}

void Counter::EndCounter() {
    // Shows the exact target, hiding any overshoot of the last step. onCount is cleared before the
    // callback, so a listener may start the counter again.
    Show(number);
    onCount = false;
    if (engine::AudioSource* a = audioSource.get()) a->Stop();
    customCallback.Invoke(engine::Arg::Object(gameObject()));
}

void Counter::PlayAudio(const engine::AudioClip* clip) {
    if (engine::AudioSource* a = audioSource.get()) a->PlayOneShot(clip);
}

}  // namespace deadlanes
