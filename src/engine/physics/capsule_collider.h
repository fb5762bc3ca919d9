#pragma once
// A capsule: a box of size (width, height) whose short ends are rounded, standing upright
// (Vertical) or lying (Horizontal). A capsule no longer than it is wide is a circle.
#include "engine/physics/collider.h"

namespace engine {

enum class CapsuleDirection { Vertical = 0, Horizontal = 1 };

class CapsuleCollider : public Collider {
    DL_COMPONENT(CapsuleCollider)
  public:
    Vec2 size{0.5f, 1};
    CapsuleDirection direction = CapsuleDirection::Vertical;

    void Fields(FieldVisitor& v) override;
    // Two discs and a box. The simulation collides it as one polygon whose ends are half discs
    // of four corners (GetSimulationPieces): a ragdoll of three-piece limbs had nine contacts for
    // each pair of limbs near each other. Rays, point tests and the mass see the round ends.
    void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;
    void GetSimulationPieces(const Mat2D& m, std::vector<ShapePiece>& out) const override;
    bool HasSimulationPieces() const override;

  protected:
    uint64_t ShapeHash() const override;

  private:
    // The capsule in local space: the long axis along u, the short along w; the ends are discs
    // of radius r whose centres lie half apart from the middle (0 for a circle).
    struct Axes {
        Vec2 u, w;
        float r, half;
    };
    Axes LocalAxes() const;
};

}  // namespace engine
