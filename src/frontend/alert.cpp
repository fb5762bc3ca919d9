/*
 * Puts a text on a canvas together with a sound that depends on which method was called. Both
 * showing methods go through Open, and Close only disables the canvas, so the object stays alive
 * for the next message. Open checks the source, canvas and text separately, so a missing one drops
 * only its own effect.
 */
#include "frontend/alert.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Alert, void)

void Alert::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("message", message);
    v("canvas", canvas);
    v("badAudio", badAudio);
    v("goodAudio", goodAudio);
    v("audioSource", audioSource);
}

void Alert::RegisterMethods(engine::MethodTable<Alert>& m) {
    m.Add("Show", &Alert::Show);
    m.Add("ShowGood", &Alert::ShowGood);
    m.Add("Close", &Alert::Close);
}

Alert* Alert::Instance() {
    return instance_.get();
}

void Alert::OnCreated() {
    Alert* live = instance_.get();
    // The first box wins. The early return keeps a duplicate from taking over the handle or being
    // kept across scenes.
    if (live && live != this) {
        engine::Destroy(gameObject());
        return;
    }
    instance_.set(this);
    gameObject()->world().KeepAcrossScenes(gameObject()->root());
    // The scene may have the canvas enabled, so the box is hidden explicitly.
    Close();
}

void Alert::Open(const engine::AudioClip* clip, const std::string& text) {
    if (engine::AudioSource* src = audioSource.get()) {
        src->clip = clip;
        src->Play();
    }
    if (engine::ui::Canvas* c = canvas.get()) c->SetEnabled(true);
    if (engine::ui::Text* t = message.get()) t->SetText(text);
}

void Alert::Show(const std::string& text) {
    Open(badAudio, text);
}

void Alert::ShowGood(const std::string& text) {
    Open(goodAudio, text);
}

void Alert::Close() {
    if (engine::ui::Canvas* c = canvas.get()) c->SetEnabled(false);
}

bool Alert::IsShown() const {
    engine::ui::Canvas* c = canvas.get();
    return c && c->enabled();
}

}  // namespace deadlanes
