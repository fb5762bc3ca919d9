#include "engine/physics/capsule_collider.h"

namespace engine {

DL_REGISTER_COMPONENT(CapsuleCollider, Collider)

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("size", size);
    v("direction", direction);  // 0 vertical, 1 horizontal
}

CapsuleCollider::Axes CapsuleCollider::LocalAxes() const {
    bool vertical = direction != CapsuleDirection::Horizontal;
    float length = std::abs(vertical ? size.y : size.x);
    float width = std::abs(vertical ? size.x : size.y);
    float r = width * 0.5f;
    return {vertical ? Vec2(0, 1) : Vec2(1, 0), vertical ? Vec2(1, 0) : Vec2(0, 1), r,
            std::max(0.0f, length * 0.5f - r)};
}

void CapsuleCollider::GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    auto [u, w, r, half] = LocalAxes();
    float scale = std::max(m.XAxis().Length(), m.YAxis().Length());
    for (float side : {-1.0f, 1.0f}) {
        ShapePiece disc;
        disc.kind = ShapePiece::Kind::Circle;
        disc.points = {m.Apply(offset + u * (half * side))};
        disc.radius = r * scale;
        out.push_back(std::move(disc));
        if (half == 0) break;
    }
    if (half > 0) {
        ShapePiece box;
        box.kind = ShapePiece::Kind::Polygon;
        box.points = {m.Apply(offset - u * half - w * r), m.Apply(offset + u * half - w * r),
                      m.Apply(offset + u * half + w * r), m.Apply(offset - u * half + w * r)};
        out.push_back(std::move(box));
    }
}

void CapsuleCollider::GetSimulationPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    auto [u, w, r, half] = LocalAxes();
    if (half == 0) {
        GetPieces(m, out);  // a circle
        return;
    }
    // Corners every 60 degrees round each end, on the capsule's outline; the simulation's skin
    // of a centimetre makes up most of what the chords fall short of it. The flat between the
    // two corners at the tip is half the width wide: stood on its end, a capsule tips over
    // once leaning some ten degrees (a limb's proportions).
    const float kCos[4] = {0.0f, 0.8660254f, 0.8660254f, 0.0f};
    const float kSin[4] = {-1.0f, -0.5f, 0.5f, 1.0f};
    ShapePiece piece;
    piece.kind = ShapePiece::Kind::Polygon;
    for (float side : {1.0f, -1.0f})
        for (int k = 0; k < 4; ++k)
            piece.points.push_back(
                m.Apply(offset + u * (half * side) + (u * kCos[k] + w * kSin[k]) * (r * side)));
    out.push_back(std::move(piece));
}

bool CapsuleCollider::HasSimulationPieces() const {
    return LocalAxes().half > 0;
}

uint64_t CapsuleCollider::ShapeHash() const {
    return Mix(Mix(Collider::ShapeHash(), size), static_cast<float>(direction));
}

}  // namespace engine
