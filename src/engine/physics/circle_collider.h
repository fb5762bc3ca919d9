#pragma once
// A circle centred on the offset. Under a non-uniform scale the larger axis sets the radius.
#include "engine/physics/collider.h"

namespace engine {

class CircleCollider : public Collider {
    DL_COMPONENT(CircleCollider)
  public:
    float radius = 0.5f;

    void Fields(FieldVisitor& v) override;
    void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;

  protected:
    uint64_t ShapeHash() const override;
};

}  // namespace engine
