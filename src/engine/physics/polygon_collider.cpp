/*
 * Turns a closed outline into convex polygon pieces small enough for Box2D. GetPieces moves the
 * points into the target space, drops repeated neighbours and makes the winding counter-clockwise,
 * which the convexity, ear and triangle tests rely on. A convex outline then goes out whole or as
 * a fan, a concave one through Triangulate, and each piece reaches the output list by AddPolygon.
 */
#include "engine/physics/polygon_collider.h"

namespace engine {

DL_REGISTER_COMPONENT(PolygonCollider, Collider)

namespace {
constexpr int kMaxPieceVertices = 8;  // what one Box2D polygon holds

// Shoelace formula: positive for counter-clockwise, negative for clockwise. The default unit
// square sums to 2 and gives 1.
float SignedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
    return a * 0.5f;
}

bool IsConvex(const std::vector<Vec2>& p) {  // counter-clockwise input
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        // The small negative tolerance lets collinear corners and rounding noise pass as convex.
        if (Cross(b - a, c - b) < -1e-7f) return false;
    }
    return true;
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

void AddPolygon(std::vector<Vec2> pts, std::vector<ShapePiece>& out) {
    ShapePiece piece;
    piece.kind = ShapePiece::Kind::Polygon;
    piece.points = std::move(pts);
    out.push_back(std::move(piece));
}

// Cuts a simple counter-clockwise polygon into triangles by clipping ears.
void Triangulate(std::vector<Vec2> p, std::vector<ShapePiece>& out) {
    // Each pass either clips an ear or moves on, so this bound ends the loop when no ear can be
    // found.
    size_t guard = p.size() * p.size() + 8;
    size_t i = 0;
    while (p.size() > 3 && guard-- > 0) {
        size_t n = p.size();
        Vec2 a = p[(i + n - 1) % n], b = p[i % n], c = p[(i + 1) % n];
        bool ear = Cross(b - a, c - b) > 1e-9f;
        for (size_t k = 0; ear && k < n; ++k) {
            Vec2 q = p[k];
            // Compared by value, not index, because InTriangle counts the border as inside and the
            // ear's own corners would block it.
            if (q == a || q == b || q == c) continue;
            if (InTriangle(q, a, b, c)) ear = false;
        }
        if (ear) {
            AddPolygon({a, b, c}, out);
            p.erase(p.begin() + static_cast<long>(i % n));
        } else {
            ++i;
        }
    }
    if (p.size() == 3) AddPolygon(p, out);
}
}  // namespace

void PolygonCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("points", points);
}

void PolygonCollider::GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
    std::vector<Vec2> p;
    p.reserve(points.size());
    for (Vec2 q : points) {
        Vec2 w = m.Apply(offset + q);
        // Squared length: points closer than about 1e-6 merge, which avoids zero-length edges.
        if (p.empty() || (w - p.back()).SqrLength() > 1e-12f) p.push_back(w);
    }
    while (p.size() > 1 && (p.front() - p.back()).SqrLength() <= 1e-12f) p.pop_back();
    if (p.size() < 3) return;
    float area = SignedArea(p);
    if (std::abs(area) < 1e-9f) return;
    if (area < 0) std::reverse(p.begin(), p.end());  // a mirror turns the winding round
    if (IsConvex(p)) {
        if (static_cast<int>(p.size()) <= kMaxPieceVertices) {
            AddPolygon(p, out);
            return;
        }
        // A fan of convex pieces that share the first corner.
        for (size_t start = 1; start + 1 < p.size(); start += kMaxPieceVertices - 2) {
            // With 10 points the first piece is 0 to 7 and the second 0, 7, 8, 9: stepping by 6
            // repeats the last corner, so no gap is left between pieces.
            std::vector<Vec2> piece{p[0]};
            for (size_t k = start;
                 k < p.size() && piece.size() < static_cast<size_t>(kMaxPieceVertices); ++k)
                piece.push_back(p[k]);
            if (piece.size() >= 3) AddPolygon(std::move(piece), out);
        }
        return;
    }
    Triangulate(std::move(p), out);
}

uint64_t PolygonCollider::ShapeHash() const {
    uint64_t h = Mix(Collider::ShapeHash(), static_cast<float>(points.size()));
    for (Vec2 q : points) h = Mix(h, q);
    return h;
}

}  // namespace engine
