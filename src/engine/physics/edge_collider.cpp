/*
 * Turns a line of points into one segment per neighbouring pair, and mixes the points into the
 * digest that triggers a rebuild.
 */
#include "engine/physics/edge_collider.h"

namespace engine {

DL_REGISTER_COMPONENT(EdgeCollider, Collider)

void EdgeCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("points", points);
}

void EdgeCollider::GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    // Three points give two segments; one or none gives nothing, without wrapping the unsigned
    // size.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        ShapePiece s;
        s.kind = ShapePiece::Kind::Segment;
        s.points = {m.Apply(offset + points[i]), m.Apply(offset + points[i + 1])};
        out.push_back(std::move(s));
    }
}

uint64_t EdgeCollider::ShapeHash() const {
    uint64_t h = Mix(Collider::ShapeHash(), static_cast<float>(points.size()));
    for (Vec2 p : points) h = Mix(h, p);
    return h;
}

}  // namespace engine
