/*
 * Tracks hover and press state for a control and shows it as a tint on the target graphic. The
 * state changes end in UpdateVisual, which asks CurrentTint for the colour; selection is not
 * stored here but read from the event system.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Selectable, void)

void Selectable::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("selectedColor", selectedColor);
    v("disabledColor", disabledColor);
}

void Selectable::OnCreated() {
    // A graphic assigned in content takes precedence over the one on the object.
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    UpdateVisual();
}

void Selectable::OnDisabled() {
    // Without the reset, a control disabled while pressed could come back with the pressed tint.
    hovered_ = pressed_ = false;
    UpdateVisual();
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // A canvas group above may switch a whole panel off.
    return EventSystem::GroupsAllowInteraction(gameObject());
}

void Selectable::OnPointerDown(const PointerEvent&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    UpdateVisual();
}

void Selectable::OnPointerUp(const PointerEvent&) {
    // Not conditional on IsInteractable, so a control switched off during a press does not stay
    // pressed.
    pressed_ = false;
    UpdateVisual();
}

void Selectable::SetHovered(bool on) {
    if (hovered_ == on) return;
    hovered_ = on;
    UpdateVisual();
}

bool Selectable::IsSelected() const {
    EventSystem* es = EventSystem::current();
    return es && es->selected() == gameObject();
}

Color Selectable::CurrentTint() const {
    // The order is the priority: disabled hides every other state, and pressed wins over hovered,
    // hovered over selected.
    if (!IsInteractable()) return disabledColor;
    if (pressed_) return pressedColor;
    if (hovered_) return highlightedColor;
    if (IsSelected()) return selectedColor;
    return normalColor;
}

// Nothing here watches the fields, so code that writes interactable or a colour directly has to
// call this; SetInteractable does so itself.
void Selectable::UpdateVisual() {
    if (Graphic* g = targetGraphic.get()) g->SetTint(CurrentTint());
}

}  // namespace engine::ui
