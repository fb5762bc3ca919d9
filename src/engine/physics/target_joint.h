#pragma once
// Pulls its body's anchor towards a target point in the world like a spring, with at most
// maxForce (a hand reaching for a point, a dragged object).
#include "engine/physics/joint.h"

namespace engine {

class TargetJoint : public Joint {
    DL_COMPONENT(TargetJoint)
  public:
    Vec2 anchor;                      // in this object's space
    Vec2 target;                      // world point
    bool autoConfigureTarget = true;  // target := where the anchor is when the joint is made
    float maxForce = 10000;
    float frequency = 5;  // Hz
    float dampingRatio = 1;

    void Fields(FieldVisitor& v) override;
    void SetTarget(Vec2 worldPoint);

  protected:
    b2Joint* Create(PhysicsWorld& physics, b2Body* own, b2Body* other) override;
    void Update(PhysicsWorld& physics) override;

  private:
    bool targetSet_ = false;
    Vec2 appliedTarget_;
    float appliedMaxForce_ = 0, appliedFrequency_ = 0, appliedDamping_ = 0;
};

}  // namespace engine
