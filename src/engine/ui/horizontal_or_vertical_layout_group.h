#pragma once
// Children in a row or a column with spacing. With childControl* the group sets the children's
// size on that axis (their preferred size, grown by childForceExpand* or LayoutElement flexible
// shares to fill the room); without it they keep their own size and childForceExpand* only
// spreads them out.
#include "engine/ui/layout_group.h"

namespace engine::ui {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
    DL_COMPONENT(HorizontalOrVerticalLayoutGroup)
  public:
    float spacing = 0;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool childControlWidth = false;
    bool childControlHeight = false;

    void Fields(FieldVisitor& v) override;
    void Arrange(const Rect& own, const std::vector<RectTransform*>& children,
                 std::vector<Rect>& out) const override;
    Vec2 PreferredSize(const std::vector<RectTransform*>& children) const override;

  protected:
    bool horizontal_ = false;
};

}  // namespace engine::ui
