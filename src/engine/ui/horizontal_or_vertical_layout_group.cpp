/*
 * Lays children out one after another along a row or a column, with one body of code for both. The
 * horizontal_ flag maps width and height to "along" and "across", and the result is turned back
 * into x and y only at the end. Arrange gives each child a cell along the axis, then fits the
 * child into it.
 */
#include "engine/ui/horizontal_or_vertical_layout_group.h"

#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup)

void HorizontalOrVerticalLayoutGroup::Fields(FieldVisitor& v) {
    LayoutGroup::Fields(v);
    v("spacing", spacing);
    v("childForceExpandWidth", childForceExpandWidth);
    v("childForceExpandHeight", childForceExpandHeight);
    v("childControlWidth", childControlWidth);
    v("childControlHeight", childControlHeight);
}

Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize(
    const std::vector<RectTransform*>& children) const {
    // Sizes and gaps add up along the axis, while across it the largest child decides.
    float along = 0, across = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        Vec2 s = ChildSize(children[i]);
        along += (horizontal_ ? s.x : s.y) + (i > 0 ? spacing : 0);
        across = std::max(across, horizontal_ ? s.y : s.x);
    }
    Vec2 size = horizontal_ ? Vec2{along, across} : Vec2{across, along};
    return {size.x + padding.left + padding.right, size.y + padding.top + padding.bottom};
}

void HorizontalOrVerticalLayoutGroup::Arrange(const Rect& own,
                                              const std::vector<RectTransform*>& children,
                                              std::vector<Rect>& out) const {
    out.clear();
    // The size() - 1 below is unsigned and would wrap round for an empty list.
    if (children.empty()) return;
    Rect inner{own.x + padding.left, own.y + padding.bottom,
               own.width - padding.left - padding.right, own.height - padding.top - padding.bottom};
    const bool h = horizontal_;
    const bool controlAlong = h ? childControlWidth : childControlHeight;
    const bool controlAcross = h ? childControlHeight : childControlWidth;
    const bool expandAlong = h ? childForceExpandWidth : childForceExpandHeight;
    const bool expandAcross = h ? childForceExpandHeight : childForceExpandWidth;
    const float room = h ? inner.width : inner.height, roomAcross = h ? inner.height : inner.width;
    Vec2 align =
        Text::AlignmentFactors(childAlignment);  // x: 0 left .. 1 right; y: 0 top .. 1 bottom

    std::vector<float> sizes, flex;
    float total = spacing * static_cast<float>(children.size() - 1), flexTotal = 0;
    for (RectTransform* c : children) {
        Vec2 s = ChildSize(c);
        sizes.push_back(h ? s.x : s.y);
        float f = ChildFlexible(c, h);
        // Forced expansion gives children without a flexible share a weight of 1; those with their
        // own share keep it.
        if (expandAlong && f <= 0) f = 1;
        flex.push_back(f);
        flexTotal += f;
        total += sizes.back();
    }
    float extra = room - total;
    std::vector<float> cells = sizes;
    // Spare room is split by weight: in 300 units, two children of 50 with spacing 10 leave 190,
    // so equal weights make cells of 145. When the children overflow, the cells keep their sizes
    // and are not shrunk.
    if (extra > 0 && flexTotal > 0)
        for (size_t i = 0; i < cells.size(); ++i) cells[i] += extra * flex[i] / flexTotal;
    float used = spacing * static_cast<float>(children.size() - 1);
    for (float c : cells) used += c;
    // Alignment places the whole row when it does not fill the room.
    float start = (room - used) * (h ? align.x : align.y);
    // An overflowing row starts at the leading edge whatever the alignment, so the first child
    // stays inside and the excess runs out at the far end.
    float pos = std::max(0.0f, start);
    for (size_t i = 0; i < children.size(); ++i) {
        Vec2 own2 = ChildSize(children[i]);
        float size = controlAlong ? cells[i] : sizes[i];
        // Zero when the group controls the size, as the child then fills its cell; otherwise the
        // child is aligned within it, so expansion only spreads the children.
        float offsetInCell = (cells[i] - size) * (h ? align.x : align.y);
        float acrossSize = controlAcross ? (expandAcross ? roomAcross : (h ? own2.y : own2.x))
                                         : (h ? own2.y : own2.x);
        if (!controlAcross && expandAcross) acrossSize = h ? own2.y : own2.x;
        float acrossPos = (roomAcross - acrossSize) * (h ? align.y : align.x);
        Rect r;
        if (h) {
            r = {inner.x + pos + offsetInCell, inner.yMax() - acrossPos - acrossSize, size,
                 acrossSize};
        } else {
            // y grows upward, so a column runs down from yMax, and size is subtracted to reach the
            // lower edge.
            r = {inner.x + acrossPos, inner.yMax() - pos - offsetInCell - size, acrossSize, size};
        }
        out.push_back(r);
        pos += cells[i] + spacing;
    }
}

}  // namespace engine::ui
