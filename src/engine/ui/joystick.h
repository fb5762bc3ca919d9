#pragma once
// An on-screen stick: pressing and dragging inside it moves the handle; Horizontal() and
// Vertical() read -1..1 (the offset from the background's centre over its radius, at most 1
// long, 0 inside the dead zone). Releasing centres it again.
#include <string>

#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

class RectTransform;

class Joystick : public Component, public PointerHandler {
    DL_COMPONENT(Joystick)
  public:
    float handleRange = 1;
    float deadZone = 0;
    std::string axisOptions = "Both";  // Horizontal, Vertical
    Ref<RectTransform> background;     // default: the joystick's own rectangle
    Ref<RectTransform> handle;

    void Fields(FieldVisitor& v) override;
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDisabled() override;

    float Horizontal() const;
    float Vertical() const;
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }
    bool held() const { return held_; }

  protected:
    RectTransform* Background() const;
    void Release();
    Vec2 input_;
    bool held_ = false;
};

}  // namespace engine::ui
