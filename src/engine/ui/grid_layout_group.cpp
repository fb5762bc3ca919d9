/*
 * Works out a grid of equal cells. Columns chooses the column count from the constraint, and both
 * PreferredSize and Arrange derive the rows from it by rounding up, so the size asked for and the
 * rectangles handed out follow one rule. Arrange aligns the used block as a whole inside the
 * padding.
 */
#include "engine/ui/grid_layout_group.h"

#include <cmath>

#include "engine/ui/component_kind.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(GridLayoutGroup, LayoutGroup)

void GridLayoutGroup::Fields(FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("cellSize", cellSize);
    v("spacing", spacing);
    v("constraint", constraint);
    v("constraintCount", constraintCount);
}

int GridLayoutGroup::Columns(float innerWidth, size_t count) const {
    int n = static_cast<int>(count);
    if (constraint == "FixedColumnCount") return std::max(1, constraintCount);
    if (constraint == "FixedRowCount") {
        int rows = std::max(1, constraintCount);
        // Rounds up, so the constraint is an upper limit on rows: 4 children with 3 rows give 2
        // columns and fill only 2 rows.
        return std::max(1, (n + rows - 1) / rows);
    }
    // A row of n cells has n - 1 gaps, so one extra spacing makes the division even: width 320,
    // cell 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps an exact fit from rounding down
    // to one column less.
    int fit =
        static_cast<int>(std::floor((innerWidth + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    return std::max(1, std::min(fit, std::max(1, n)));
}

Vec2 GridLayoutGroup::PreferredSize(const std::vector<RectTransform*>& children) const {
    int n = static_cast<int>(children.size());
    int cols = Columns(0, children.size());
    if (constraint == "Flexible") {
        // As many columns as the width it was given holds, so that a grid whose height is fitted
        // to what it holds is as tall as its rows (all in one row before it has a width).
        const RectTransform* own = FirstOf<RectTransform>(gameObject());
        float innerW = own ? own->rect().width - padding.left - padding.right : 0;
        cols = innerW > 0 ? Columns(innerW, children.size()) : std::max(1, n);
    }
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    // Columns left unused add no width; with no children, one cell of width remains but no row
    // height.
    cols = std::min(cols, std::max(n, 1));
    return {padding.left + padding.right + cols * cellSize.x + std::max(0, cols - 1) * spacing.x,
            padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * spacing.y};
}

void GridLayoutGroup::Arrange(const Rect& own, const std::vector<RectTransform*>& children,
                              std::vector<Rect>& out) const {
    out.clear();
    float innerW = own.width - padding.left - padding.right,
          innerH = own.height - padding.top - padding.bottom;
    int cols = Columns(innerW, children.size());
    int n = static_cast<int>(children.size());
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    int usedCols = std::min(cols, n);
    float blockW = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    float blockH = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    Vec2 align = Text::AlignmentFactors(childAlignment);
    float x0 = own.x + padding.left + (innerW - blockW) * align.x;
    float top = own.yMax() - padding.top - (innerH - blockH) * align.y;
    for (int i = 0; i < n; ++i) {
        int c = i % cols, r = i / cols;
        // The y is the cell's lower edge and rows go downwards: with top 300, cell height 100 and
        // spacing 10, the first two rows lie at 200 and 90.
        out.push_back({x0 + c * (cellSize.x + spacing.x),
                       top - (r + 1) * cellSize.y - r * spacing.y, cellSize.x, cellSize.y});
    }
}

}  // namespace engine::ui
