#pragma once
// The place of a UI element inside its parent's rectangle (anchors, pivot, anchored position and
// size delta, in canvas units). The UI computes the rectangles once per pass, parents first;
// an element without a RectTransform fills its parent.
#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class Canvas;

class RectTransform : public Component {
    DL_COMPONENT(RectTransform)
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    void Fields(FieldVisitor& v) override;
    bool HasEnabledFlag() const override { return false; }

    // The child's rectangle inside the parent's rectangle.
    static Rect Compute(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                        Vec2 anchoredPosition, Vec2 sizeDelta);
    Rect ComputeIn(const Rect& parent) const {
        return Compute(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    }
    // Sets the size along both axes keeping the anchors (sizeDelta follows).
    void SetSize(Vec2 size, const Rect& parent);
    // Anchors both at one point of the parent.
    void SetAnchors(Vec2 min, Vec2 max) {
        anchorMin = min;
        anchorMax = max;
    }

    // Results of the last layout pass: the rectangle in canvas units and on the screen in pixels
    // (for world-space canvases, the screen box of the rectangle).
    const Rect& rect() const { return rect_; }
    const Rect& screenRect() const { return screenRect_; }
    Vec2 size() const { return rect_.size(); }
    Canvas* canvas() const;

    // Written by the layout pass.
    void SetComputed(const Rect& rect, const Rect& screen) {
        rect_ = rect;
        screenRect_ = screen;
    }

  private:
    Rect rect_, screenRect_;
};

}  // namespace engine::ui
