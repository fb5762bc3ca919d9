#pragma once
// A box of size (width, height) centred on the offset.
#include "engine/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
    DL_COMPONENT(BoxCollider)
  public:
    Vec2 size{1, 1};

    void Fields(FieldVisitor& v) override;
    void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;

  protected:
    uint64_t ShapeHash() const override;
};

}  // namespace engine
