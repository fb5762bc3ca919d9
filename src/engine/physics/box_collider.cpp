/*
 * Describes a box to the rest of the physics code as one four-cornered polygon, rebuilt from size
 * and offset for the matrix it is given.
 */
#include "engine/physics/box_collider.h"

namespace engine {

DL_REGISTER_COMPONENT(BoxCollider, Collider)

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("size", size);
}

void BoxCollider::GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    Vec2 h = size * 0.5f;
    ShapePiece p;
    p.kind = ShapePiece::Kind::Polygon;
    // Each corner is transformed by itself, so rotation and uneven scale carry through. The
    // corners run in order round the outline, which the edge test in OverlapPoint needs.
    p.points = {m.Apply(offset + Vec2(-h.x, -h.y)), m.Apply(offset + Vec2(h.x, -h.y)),
                m.Apply(offset + Vec2(h.x, h.y)), m.Apply(offset + Vec2(-h.x, h.y))};
    out.push_back(std::move(p));
}

uint64_t BoxCollider::ShapeHash() const {
    return Mix(Collider::ShapeHash(), size);
}

}  // namespace engine
