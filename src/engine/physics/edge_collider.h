#pragma once
// An open line through points, solid from both sides (ground outlines, ramps).
#include "engine/physics/collider.h"

namespace engine {

class EdgeCollider : public Collider {
    DL_COMPONENT(EdgeCollider)
  public:
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};

    void Fields(FieldVisitor& v) override;
    void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;

  protected:
    uint64_t ShapeHash() const override;
};

}  // namespace engine
