#pragma once
// Children in a grid of equal cells, filled row by row from the upper left. The column count
// follows the width ("Flexible"), or is fixed ("FixedColumnCount"), or follows a fixed row count.
#include <string>

#include "engine/ui/layout_group.h"

namespace engine::ui {

class GridLayoutGroup : public LayoutGroup {
    DL_COMPONENT(GridLayoutGroup)
  public:
    Vec2 cellSize{100, 100};
    Vec2 spacing;
    std::string constraint = "Flexible";  // FixedColumnCount, FixedRowCount
    int constraintCount = 2;

    void Fields(FieldVisitor& v) override;
    void Arrange(const Rect& own, const std::vector<RectTransform*>& children,
                 std::vector<Rect>& out) const override;
    Vec2 PreferredSize(const std::vector<RectTransform*>& children) const override;
    int Columns(float innerWidth, size_t count) const;
};

}  // namespace engine::ui
