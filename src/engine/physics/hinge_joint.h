#pragma once
// A hinge: the two bodies share the anchor point and turn freely about it, within limits when
// useLimits is set. Angles are those of this body relative to the connected one, in degrees,
// counted from the pose at the moment the hinge was first made; under a mirrored transform they
// are counted as the unmirrored pose shows them, so limits authored facing right hold facing left.
#include "engine/core/handle.h"
#include "engine/physics/joint.h"

namespace engine {

class HingeJoint : public Joint {
    DL_COMPONENT(HingeJoint)
  public:
    Ref<Rigidbody> connectedBody;              // none: hinged to the anchor's place in the world
    Vec2 anchor;                               // in this object's space
    Vec2 connectedAnchor;                      // in the connected object's space (world when none)
    bool autoConfigureConnectedAnchor = true;  // connectedAnchor := where anchor is when made
    bool useLimits = false;
    float lowerAngle = 0;  // degrees
    float upperAngle = 0;
    bool useMotor = false;
    float motorSpeed = 0;  // degrees per second
    float maxMotorTorque = 10000;

    void Fields(FieldVisitor& v) override;

    float jointAngle() const;  // degrees
    float jointSpeed() const;  // degrees per second
    float referenceAngle() const;

  protected:
    b2Body* OtherBody(bool& ok) const override;
    b2Joint* Create(PhysicsWorld& physics, b2Body* own, b2Body* other) override;
    void Update(PhysicsWorld& physics) override;
    bool NeedsRebuild() const override;

  private:
    bool referenceSet_ = false;
    float reference_ = 0;  // radians, unmirrored
    bool mirrored_ = false;
    bool appliedLimits_ = false;
    float appliedLower_ = 0, appliedUpper_ = 0;
    bool appliedMotor_ = false;
    float appliedSpeed_ = 0, appliedTorque_ = 0;
    float lastAngle_ = 0;
};

}  // namespace engine
