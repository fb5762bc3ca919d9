#pragma once
// The base of the controls: interactable, and a colour tint on its target graphic for the
// normal, hovered, pressed, selected and disabled states.
#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

class Graphic;

class Selectable : public Component, public PointerHandler {
    DL_COMPONENT(Selectable)
  public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // default: the graphic on the object
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.55f};

    void Fields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnDisabled() override;
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerClick; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;

    bool IsInteractable() const;
    void SetInteractable(bool on) {
        interactable = on;
        UpdateVisual();
    }
    // Called by the event system.
    void SetHovered(bool on);
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool IsSelected() const;
    Color CurrentTint() const;
    void UpdateVisual();

  protected:
    bool hovered_ = false, pressed_ = false;
};

}  // namespace engine::ui
