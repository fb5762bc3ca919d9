/*
 * Keeps a number within a range and shows it by moving the anchors of a fill and a handle. Values
 * from code pass through ClampValue, then UpdateVisuals turns them into a 0 to 1 position along
 * the direction. Pointer input goes the opposite way: SetFromPointer turns a screen position into
 * such a fraction and passes it to SetNormalizedValue. Both ways must treat reversed directions
 * alike, or the handle would not follow the pointer.
 */
#include "engine/ui/slider.h"

#include <cmath>

#include "engine/ui/pointer_event.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Slider, Selectable)

void Slider::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("wholeNumbers", wholeNumbers);
    v("value", value);
    v("direction", direction);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
    v("onValueChanged", onValueChanged);
}

void Slider::RegisterMethods(MethodTable<Slider>& m) {
    m.Add("SetValue", &Slider::SetValue);
}

void Slider::OnCreated() {
    Selectable::OnCreated();
    // A value from content is brought into range without firing onValueChanged.
    value = ClampValue(value);
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    // The ends may be given in either order: minValue 10 with maxValue 0 still clamps to 0 to 10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Clamp(v, lo, hi);
    if (wholeNumbers) v = std::nearbyint(v);  // halves to even
    return v;
}

float Slider::normalizedValue() const {
    // Equal ends would divide by zero, so such a slider reads 0.
    if (std::fabs(maxValue - minValue) < 1e-12f) return 0;
    // Works for swapped ends too: from 10 to 0, a value of 2 gives -8 / -10 = 0.8.
    return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::SetValue(float v) {
    float next = ClampValue(v);
    // Compared after clamping and rounding, so with wholeNumbers a drag from 3.1 to 3.3 fires
    // nothing.
    if (next == value) return;
    value = next;
    // The visuals are updated before the event, so handlers find the slider already in its new
    // state.
    UpdateVisuals();
    onValueChanged.Invoke(Arg::Number(value));
}

void Slider::SetValueWithoutNotify(float v) {
    value = ClampValue(v);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool vertical = direction == "BottomToTop" || direction == "TopToBottom";
    bool reversed = direction == "RightToLeft" || direction == "TopToBottom";
    if (RectTransform* fill = fillRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // The references pick the axis the fill grows along; the other axis stays stretched from 0
        // to 1. At t = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed.
        float& lo = vertical ? mn.y : mn.x;
        float& hi = vertical ? mx.y : mx.x;
        if (reversed)
            lo = 1 - t;
        else
            hi = t;
        fill->SetAnchors(mn, mx);
    }
    if (RectTransform* handle = handleRect.get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // Both anchors meet at this point along the axis, so the handle's length there comes from
        // its sizeDelta alone.
        float p = reversed ? 1 - t : t;
        if (vertical)
            mn.y = mx.y = p;
        else
            mn.x = mx.x = p;
        handle->SetAnchors(mn, mx);
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    // The track is the area the handle (or the fill) moves in.
    RectTransform* track = nullptr;
    // The handle's parent is tried first, then the fill's; the first with a RectTransform is used,
    // and the slider's own rectangle is the last resort.
    for (RectTransform* part : {handleRect.get(), fillRect.get()})
        if (part && part->gameObject()->parent())
            if ((track = part->gameObject()->parent()->GetComponent<RectTransform>())) break;
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    const Rect& r = track->screenRect();
    bool vertical = direction == "BottomToTop" || direction == "TopToBottom";
    bool reversed = direction == "RightToLeft" || direction == "TopToBottom";
    float len = vertical ? r.height : r.width;
    if (len <= 0) return;
    // On a track starting at x = 100 and 200 wide, a pointer at 150 gives 0.25, which becomes 0.75
    // for RightToLeft.
    float t = vertical ? (screen.y - r.y) / len : (screen.x - r.x) / len;
    SetNormalizedValue(reversed ? 1 - t : t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
    Selectable::OnPointerDown(e);
    // The base class takes presses from any button for the tint, but the value follows button 0
    // alone, which fingers also report.
    if (!IsInteractable() || e.button != 0) return;
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (!IsInteractable() || e.button != 0) return;
    SetFromPointer(e.position);
}

}  // namespace engine::ui
