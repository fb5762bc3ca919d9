/*
 * Converts a held pointer into a stick vector and moves the handle to match. A press sets held_
 * and is then treated as a drag; OnDrag computes input_ from the background's screen rectangle,
 * and Horizontal and Vertical read it back. Release clears both on pointer up and on disabling.
 */
#include "engine/ui/joystick.h"

#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Joystick, void)

void Joystick::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("handleRange", handleRange);
    v("deadZone", deadZone);
    v("axisOptions", axisOptions);
    v("background", background);
    v("handle", handle);
}

RectTransform* Joystick::Background() const {
    if (RectTransform* b = background.get()) return b;
    return GetComponent<RectTransform>();
}

void Joystick::OnPointerDown(const PointerEvent& e) {
    // Must come before OnDrag, which ignores events while the stick is not held.
    held_ = true;
    OnDrag(e);
}

void Joystick::OnDrag(const PointerEvent& e) {
    RectTransform* bg = Background();
    if (!bg || !held_) return;
    const Rect& r = bg->screenRect();
    Vec2 radius = r.size() * 0.5f;
    if (radius.x <= 0 || radius.y <= 0) return;
    Vec2 d = e.position - r.center();
    // Each axis is divided by its own half size: 50 pixels right of the centre of a 200 pixel wide
    // background gives x = 0.5.
    Vec2 in{d.x / radius.x, d.y / radius.y};
    // The unused axis is dropped before the length is taken, so it affects neither the dead zone
    // nor the limit.
    if (axisOptions == "Horizontal") in.y = 0;
    if (axisOptions == "Vertical") in.x = 0;
    float len = in.Length();
    // Values past the dead zone are not rescaled: with deadZone 0.2, a length of 0.19 reads 0 and
    // 0.3 stays 0.3. Beyond length 1 the direction is kept.
    if (len < deadZone)
        in = {};
    else if (len > 1)
        in = in / len;
    input_ = in;
    if (RectTransform* h = handle.get()) {
        // The handle moves in the background's canvas units.
        Vec2 half = bg->rect().size() * 0.5f;
        h->anchoredPosition = {in.x * half.x * handleRange, in.y * half.y * handleRange};
    }
}

void Joystick::OnPointerUp(const PointerEvent&) {
    Release();
}

void Joystick::OnDisabled() {
    // Without this, a stick disabled while held would keep reporting its last input.
    Release();
}

void Joystick::Release() {
    held_ = false;
    input_ = {};
    if (RectTransform* h = handle.get()) h->anchoredPosition = {};
}

float Joystick::Horizontal() const {
    return axisOptions == "Vertical" ? 0 : input_.x;
}
float Joystick::Vertical() const {
    return axisOptions == "Horizontal" ? 0 : input_.y;
}

}  // namespace engine::ui
