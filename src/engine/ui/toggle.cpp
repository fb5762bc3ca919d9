/*
 * Keeps a state and the visibility of its graphic in step. Clicks go through SetIsOn, which
 * compares, stores, updates the graphic and then notifies, so listeners see the new state.
 */
#include "engine/ui/toggle.h"

#include "engine/ui/graphic.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Toggle, Selectable)

void Toggle::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("isOn", isOn);
    v("graphic", graphic);
    v("onValueChanged", onValueChanged);
}

void Toggle::RegisterMethods(MethodTable<Toggle>& m) {
    m.Add("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::OnCreated() {
    Selectable::OnCreated();
    // Matches the graphic to the initial isOn without firing the event.
    ShowGraphic();
}

void Toggle::OnPointerClick(const PointerEvent&) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn);
}

void Toggle::SetIsOn(bool on) {
    // Setting the current state again fires nothing.
    if (on == isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(Arg::Number(on ? 1.0f : 0.0f));
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn = on;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn);
}

}  // namespace engine::ui
