#pragma once
// The base of the layout groups: they place the active children of their object (those with a
// RectTransform and no LayoutElement.ignoreLayout) inside their rectangle less the padding, and
// set the children's RectTransforms to match (anchored at the parent's top-left corner).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
    void Fields(FieldVisitor& v) {
        v("left", left);
        v("right", right);
        v("top", top);
        v("bottom", bottom);
    }
};

class LayoutGroup : public Component {
    DL_COMPONENT(LayoutGroup)
  public:
    RectOffset padding;
    std::string childAlignment = "UpperLeft";

    void Fields(FieldVisitor& v) override;

    // The children the group places, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    // Rectangles for the children inside the group's own rectangle (canvas units).
    virtual void Arrange(const Rect& own, const std::vector<RectTransform*>& children,
                         std::vector<Rect>& out) const {}
    // The size the group needs for its children (padding included).
    virtual Vec2 PreferredSize(const std::vector<RectTransform*>& children) const { return {}; }

    // What a child asks for: its LayoutElement's preferred size, else its own size.
    static Vec2 ChildSize(const RectTransform* child);
    static float ChildFlexible(const RectTransform* child, bool horizontal);
    // Sets the child's anchors, position and size so that it computes to r inside parent.
    static void PlaceChild(RectTransform* child, const Rect& parent, const Rect& r);
};

}  // namespace engine::ui
