#pragma once
// A closed polygon through points (either winding; concave ones are cut into triangles).
#include "engine/physics/collider.h"

namespace engine {

class PolygonCollider : public Collider {
    DL_COMPONENT(PolygonCollider)
  public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

    void Fields(FieldVisitor& v) override;
    void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;

  protected:
    uint64_t ShapeHash() const override;
};

}  // namespace engine
