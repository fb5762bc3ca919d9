#pragma once
// A scrolling list: dragging (or the mouse wheel over it) moves the content inside the viewport,
// kept within the content's extent; released with speed it glides to a stop. With gamepadScroll
// the pad's right stick scrolls it too, while the list is enabled. Put a
// RectMask2D on the viewport to cut the rows at its edges.
#include "engine/core/component.h"
#include "engine/ui/pointer_handler.h"

namespace engine::ui {

class RectTransform;

class ScrollRect : public Component, public PointerHandler {
    DL_COMPONENT(ScrollRect)
  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // default: the scroll rect's own rectangle
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // fraction of the speed left after one second
    float scrollSensitivity = 30;     // canvas units per wheel step
    bool gamepadScroll = false;       // the pad scrolls this list
    float gamepadSpeed = 700;         // canvas units per second, stick at full tilt

    void Fields(FieldVisitor& v) override;
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnUpdate() override;

    // Moves the content by a distance in canvas units (then keeps it in range).
    void ScrollBy(Vec2 canvasDelta);
    // 0 at the top (or left), 1 at the bottom (or right).
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float t);
    Vec2 velocity() const { return velocity_; }
    // The content offset that keeps it inside the viewport (called after layout).
    void Clamp();
    // Scrolls as little as needed for a rectangle inside the content (a row) to be seen whole.
    void ScrollToShow(const RectTransform& row);

  private:
    RectTransform* Viewport() const;
    bool dragging_ = false;
    Vec2 velocity_;
};

}  // namespace engine::ui
