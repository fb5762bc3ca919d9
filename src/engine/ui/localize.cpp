/*
 * Writes the translation of a term into the Text or, failing that, the TextRenderer on the same
 * object. The component is a localization target from OnCreated until it is destroyed, and
 * creation, start and term changes all go through OnLocalize.
 */
#include "engine/ui/localize.h"

#include "engine/render/text_renderer.h"
#include "engine/ui/text.h"

namespace engine {

DL_REGISTER_COMPONENT(Localize, void)

Localize::~Localize() {
    Localization::RemoveTarget(this);
}

void Localize::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("term", term);
}

void Localize::RegisterMethods(MethodTable<Localize>& m) {
    m.Add("SetTerm", &Localize::SetTerm);
    m.Add("OnLocalize", &Localize::OnLocalize);
}

void Localize::OnCreated() {
    Localization::AddTarget(this);
    OnLocalize();
}

void Localize::OnStarted() {
    OnLocalize();
}

void Localize::OnDestroyed() {
    Localization::RemoveTarget(this);
}

void Localize::SetTerm(const std::string& t) {
    term = t;
    OnLocalize();
}

void Localize::OnLocalize() {
    ui::Text* text = GetComponent<ui::Text>();
    TextRenderer* world = text ? nullptr : GetComponent<TextRenderer>();
    if (!text && !world) return;
    std::string& shown = text ? text->text : world->text;
    // The original text is saved on the first run, before it can be overwritten, even if the term
    // is still empty; later runs would save a translation instead.
    if (!haveFallback_) {
        fallback_ = shown;
        haveFallback_ = true;
    }
    if (term.empty()) return;
    // Without a translation the original text is shown, with its parameters still applied.
    shown = Localization::GetTranslation(term).value_or(Localization::ApplyParameters(fallback_));
}

}  // namespace engine
