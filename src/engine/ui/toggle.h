#pragma once
// An on/off switch: a click flips isOn, shows or hides its check graphic and fires onValueChanged
// with the new state (1 or 0).
#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Toggle : public Selectable {
    DL_COMPONENT(Toggle)
  public:
    bool isOn = true;
    Ref<Graphic> graphic;  // the check mark
    Event onValueChanged;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Toggle>& m);
    void OnCreated() override;
    void OnPointerClick(const PointerEvent& e) override;

    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

  private:
    void ShowGraphic();
};

}  // namespace engine::ui
