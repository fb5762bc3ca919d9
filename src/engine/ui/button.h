#pragma once
// A button: a click (press and release over it) fires onClick while it is interactable.
#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable {
    DL_COMPONENT(Button)
  public:
    Event onClick;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Button>& m);
    void OnPointerClick(const PointerEvent& e) override;
    // As if clicked (keyboard, tests).
    void Press();
};

}  // namespace engine::ui
