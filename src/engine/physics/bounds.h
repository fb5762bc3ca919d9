/*
 * Stores the box as a centre and half sizes, and derives its corners on demand. The tests count
 * edges as part of the box, and they rely on extents that are not negative.
 */
#pragma once
// An axis-aligned box in world space: what a collider covers.
#include "engine/core/math.h"

namespace engine {

struct Bounds {
    Vec2 center;
    Vec2 extents;  // half the size

    Bounds() = default;
    Bounds(Vec2 c, Vec2 e) : center(c), extents(e) {}
    // lo must not exceed hi on either axis, or the extents turn negative. Corners (0, 0) and (4,
    // 2) give centre (2, 1) and extents (2, 1).
    static Bounds FromMinMax(Vec2 lo, Vec2 hi) {
        return Bounds((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }

    Vec2 min() const { return center - extents; }
    Vec2 max() const { return center + extents; }
    Vec2 size() const { return extents * 2.0f; }
    bool Contains(Vec2 p) const {
        return p.x >= center.x - extents.x && p.x <= center.x + extents.x &&
               p.y >= center.y - extents.y && p.y <= center.y + extents.y;
    }
    // Boxes overlap when their centres are no further apart on each axis than the sum of the half
    // sizes, so boxes that only touch count too.
    bool Intersects(const Bounds& o) const {
        return std::abs(center.x - o.center.x) <= extents.x + o.extents.x &&
               std::abs(center.y - o.center.y) <= extents.y + o.extents.y;
    }
    // Grows from the present box, never shrinking it: centre (0, 0) with extents (1, 1) and the
    // point (3, 0) becomes centre (1, 0) with extents (2, 1).
    void Encapsulate(Vec2 p) {
        Vec2 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        *this = FromMinMax(lo, hi);
    }
};

}  // namespace engine
