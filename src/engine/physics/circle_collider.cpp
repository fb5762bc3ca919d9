/*
 * Describes a circle as a single disc piece: the matrix places its centre, and its radius is
 * scaled separately.
 */
#include "engine/physics/circle_collider.h"

namespace engine {

DL_REGISTER_COMPONENT(CircleCollider, Collider)

void CircleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", radius);
}

void CircleCollider::GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    float scale = std::max(m.XAxis().Length(), m.YAxis().Length());
    ShapePiece p;
    p.kind = ShapePiece::Kind::Circle;
    p.points = {m.Apply(offset)};
    // A negative radius counts as its absolute value. With axis lengths 2 and 3, a radius of 0.5
    // becomes 1.5.
    p.radius = std::abs(radius) * scale;
    out.push_back(std::move(p));
}

uint64_t CircleCollider::ShapeHash() const {
    return Mix(Collider::ShapeHash(), radius);
}

}  // namespace engine
