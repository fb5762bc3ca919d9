/*
 * Computes an element's rectangle from its parent's rectangle, anchors, pivot and offsets, and
 * does the reverse for a wanted size. Compute is pure; the results are stored separately through
 * SetComputed.
 */
#include "engine/ui/rect_transform.h"

#include "engine/ui/canvas.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(RectTransform, void)

void RectTransform::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

Rect RectTransform::Compute(const Rect& p, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos,
                            Vec2 sizeDelta) {
    float x0 = p.x + aMin.x * p.width, x1 = p.x + aMax.x * p.width;
    float y0 = p.y + aMin.y * p.height, y1 = p.y + aMax.y * p.height;
    // sizeDelta adds to the span between the anchors: in a parent 400 wide, anchors 0 to 1 with
    // sizeDelta -20 give a width of 380.
    float w = (x1 - x0) + sizeDelta.x, h = (y1 - y0) + sizeDelta.y;
    // The pivot sits at the anchored position from the point the anchors give it.
    float px = x0 + (x1 - x0) * pivot.x + pos.x, py = y0 + (y1 - y0) * pivot.y + pos.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

void RectTransform::SetSize(Vec2 size, const Rect& parent) {
    // Solves the size formula in Compute for sizeDelta, so the result depends on the parent size
    // passed in.
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parent.width,
                 size.y - (anchorMax.y - anchorMin.y) * parent.height};
}

Canvas* RectTransform::canvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

}  // namespace engine::ui
