/*
 * Moves a content rectangle under a viewport by drag, mouse wheel or gamepad stick, and lets it
 * glide on after a drag. Each of these goes through ScrollBy, which drops disabled axes, shifts
 * the anchored position and the computed rectangle together, then has Clamp pull the content back
 * to the viewport's edges. OnDrag builds up velocity_, OnUpdate spends it once the pointer is up,
 * and Clamp zeroes it on an axis it had to correct. Y grows upward, so raising the content shows
 * lower rows.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(ScrollRect, void)

void ScrollRect::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("content", content);
    v("viewport", viewport);
    v("horizontal", horizontal);
    v("vertical", vertical);
    v("inertia", inertia);
    v("decelerationRate", decelerationRate);
    v("scrollSensitivity", scrollSensitivity);
    v("gamepadScroll", gamepadScroll);
    v("gamepadSpeed", gamepadSpeed, Between(0, 100000));
}

RectTransform* ScrollRect::Viewport() const {
    if (RectTransform* v = viewport.get()) return v;
    return GetComponent<RectTransform>();
}

// A press stops a running glide at once; dragging_ then keeps OnUpdate from gliding until the
// release.
void ScrollRect::OnPointerDown(const PointerEvent&) {
    velocity_ = {};
    dragging_ = true;
}

void ScrollRect::OnPointerUp(const PointerEvent&) {
    dragging_ = false;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    RectTransform* c = content.get();
    Canvas* canvas = c ? c->canvas() : nullptr;
    float ppu = canvas ? canvas->pixelsPerUnit() : 1;
    if (ppu <= 0) return;
    Vec2 d = e.delta / ppu;
    ScrollBy(d);
    float dt = World::Current() ? World::Current()->unscaledDeltaTime() : 0;
    // Blending in half of the new speed smooths uneven pointer steps: from rest, 10 units in 0.02
    // s is 500 units per second and stores 250. A zero dt would divide by zero, so it leaves the
    // velocity alone.
    if (dt > 0) velocity_ = Lerp(velocity_, d / dt, 0.5f);
}

void ScrollRect::ScrollBy(Vec2 d) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    c->anchoredPosition += d;
    // Move the computed rectangles too, so that what is drawn this frame agrees.
    Rect r = c->rect();
    r.x += d.x;
    r.y += d.y;
    c->SetComputed(r, c->screenRect());
    Clamp();
}

void ScrollRect::Clamp() {
    RectTransform* c = content.get();
    RectTransform* v = Viewport();
    if (!c || !v) return;
    Rect cr = c->rect(), vr = v->rect();
    Vec2 fix{0, 0};
    // Content larger than the viewport may not leave a gap; smaller content stays at the top/left.
    if (cr.height > vr.height) {
        // With the viewport spanning 0 to 100 and the content -210 to 90, the gap at the top gives
        // fix.y = 10.
        if (cr.yMax() < vr.yMax())
            fix.y = vr.yMax() - cr.yMax();
        else if (cr.y > vr.y)
            fix.y = vr.y - cr.y;
    } else {
        fix.y = vr.yMax() - cr.yMax();
    }
    if (cr.width > vr.width) {
        if (cr.x > vr.x)
            fix.x = vr.x - cr.x;
        else if (cr.xMax() < vr.xMax())
            fix.x = vr.xMax() - cr.xMax();
    } else {
        fix.x = vr.x - cr.x;
    }
    if (!horizontal) fix.x = 0;
    if (!vertical) fix.y = 0;
    if (fix.x != 0 || fix.y != 0) {
        c->anchoredPosition += fix;
        cr.x += fix.x;
        cr.y += fix.y;
        c->SetComputed(cr, c->screenRect());
        if (fix.x != 0) velocity_.x = 0;
        if (fix.y != 0) velocity_.y = 0;
    }
}

void ScrollRect::ScrollToShow(const RectTransform& row) {
    RectTransform* v = Viewport();
    if (!v) return;
    Rect r = row.rect(), vr = v->rect();
    float dy = 0;
    if (r.yMax() > vr.yMax())
        dy = vr.yMax() - r.yMax();  // above the viewport: move the content down
    else if (r.y < vr.y)
        dy = vr.y - r.y;  // below: move it up
    if (dy != 0) ScrollBy({0, dy});
}

float ScrollRect::verticalNormalizedPosition() const {
    RectTransform* c = content.get();
    RectTransform* v = Viewport();
    if (!c || !v) return 0;
    float range = c->rect().height - v->rect().height;
    // Content that fits has nothing to scroll and reports 0, which also keeps the division below
    // from a zero range.
    if (range <= 0) return 0;
    return Clamp01((c->rect().yMax() - v->rect().yMax()) / range);
}

void ScrollRect::SetVerticalNormalizedPosition(float t) {
    RectTransform* c = content.get();
    RectTransform* v = Viewport();
    if (!c || !v) return;
    float range = c->rect().height - v->rect().height;
    if (range <= 0) return;
    // With content 300 tall in a viewport of 100, range is 200, so t = 0.25 puts the content's top
    // 50 above the viewport's.
    float wantTop = v->rect().yMax() + Clamp01(t) * range;
    ScrollBy({0, wantTop - c->rect().yMax()});
}

void ScrollRect::OnUpdate() {
    World* w = World::Current();
    float dt = w ? w->unscaledDeltaTime() : 0;
    // The wheel scrolls the list under the mouse.
    Vec2 wheel = Input::mouseScrollDelta();
    if ((wheel.x != 0 || wheel.y != 0) && Viewport()) {
        Vec3 m = Input::mousePosition();
        if (Viewport()->screenRect().Contains({m.x, m.y}))
            ScrollBy(Vec2{-wheel.x, -wheel.y} * scrollSensitivity);
    }
    // The pad: the right stick's tilt past a dead zone (the D-pad is left to walking the
    // controls); up shows the rows above. Unscaled time, so that a list works while the game
    // stands still.
    if (gamepadScroll && dt > 0 && Input::gamepadConnected()) {
        float tilt = Input::GetGamepadAxis(GamepadAxis::RightY);
        if (std::fabs(tilt) < 0.2f) tilt = 0;
        if (tilt != 0) {
            // Dropping the velocity keeps a leftover glide from adding to the stick's movement.
            velocity_ = {};
            ScrollBy(Vec2{0, -tilt * gamepadSpeed * dt});
        }
    }
    if (dragging_ || !inertia || dt <= 0) return;
    // Decay by a factor only creeps toward zero, so a glide ends once both axes are below 1 unit
    // per second.
    if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
        velocity_ = {};
        return;
    }
    ScrollBy(velocity_ * dt);
    // Raising the rate to dt makes the slowdown independent of the frame rate: at 0.135, two steps
    // of 0.5 s keep about 0.367 each, the same 0.135 as one step of 1 s.
    velocity_ *= std::pow(decelerationRate, dt);
}

}  // namespace engine::ui
