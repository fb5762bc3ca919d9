/*
 * Holds what concrete layout groups share: choosing which children take part, working out the size
 * each asks for, and writing a finished rectangle back into a child's RectTransform. The arranging
 * itself is left to the Arrange and PreferredSize overrides.
 */
#include "engine/ui/layout_group.h"

#include "engine/ui/component_kind.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(LayoutGroup, void)

void LayoutGroup::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("padding", padding);
    v("childAlignment", childAlignment);
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    for (GameObject* c : gameObject()->children()) {
        if (!c->activeInHierarchy() && !c->IsTemplate()) continue;
        // Templates are judged by their own active flag, other objects by activeInHierarchy.
        if (c->IsTemplate() && !c->activeSelf()) continue;
        RectTransform* rt = FirstOf<RectTransform>(c);
        if (!rt) continue;
        if (auto* le = FirstOf<LayoutElement>(c); le && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

Vec2 LayoutGroup::ChildSize(const RectTransform* child) {
    // With both anchors at one point sizeDelta is the size itself, so no earlier layout pass is
    // needed; a stretched child uses its last computed rectangle.
    Vec2 s = child->anchorMin == child->anchorMax ? child->sizeDelta : child->rect().size();
    if (auto* le = FirstOf<LayoutElement>(child->gameObject())) {
        if (le->preferredWidth >= 0) s.x = le->preferredWidth;
        if (le->preferredHeight >= 0) s.y = le->preferredHeight;
        // Applied after the preferred size so the minimum wins: preferred 50 with minimum 80 gives
        // 80.
        if (le->minWidth >= 0) s.x = std::max(s.x, le->minWidth);
        if (le->minHeight >= 0) s.y = std::max(s.y, le->minHeight);
    }
    return s;
}

float LayoutGroup::ChildFlexible(const RectTransform* child, bool horizontal) {
    if (auto* le = FirstOf<LayoutElement>(child->gameObject())) {
        float f = horizontal ? le->flexibleWidth : le->flexibleHeight;
        // Turns the unset value -1 into a share of 0.
        return f > 0 ? f : 0;
    }
    return 0;
}

void LayoutGroup::PlaceChild(RectTransform* child, const Rect& parent, const Rect& r) {
    child->anchorMin = child->anchorMax = {0, 1};
    child->sizeDelta = r.size();
    // The offset runs from the parent's top-left corner to the child's pivot, with y up. For
    // parent (0, 0, 200, 100), r (10, 60, 50, 30) and a centred pivot it is (35, -25).
    child->anchoredPosition = {r.x + child->pivot.x * r.width - parent.x,
                               r.y + child->pivot.y * r.height - parent.yMax()};
}

}  // namespace engine::ui
