/*
 * Sends both pointer clicks and direct calls through Press, which invokes onClick only while the
 * button is active, enabled and interactable.
 */
#include "engine/ui/button.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Button, Selectable)

void Button::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("onClick", onClick);
}

void Button::RegisterMethods(MethodTable<Button>& m) {
    m.Add("Press", &Button::Press);
}

void Button::OnPointerClick(const PointerEvent&) {
    Press();
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace engine::ui
