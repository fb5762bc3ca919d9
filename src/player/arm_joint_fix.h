#pragma once
// Snaps an arm that the physics tangled (lower hinge past its limit and the upper arm inside its
// forbidden band) back to a rest pose, a moment after it is seen so a passing swing is let be.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class HingeJoint;
}

namespace deadlanes {

class PlayerBody;

class ArmJointFix : public engine::Component {
    DL_COMPONENT(ArmJointFix)
  public:
    engine::Ref<engine::GameObject> upperArm;
    engine::Ref<engine::GameObject> lowerArm;
    engine::Ref<engine::HingeJoint> lowerArmJoint;
    engine::Ref<PlayerBody> playerBody;
    float upperArmRotationMax = 0;
    float upperArmRotationMin = 0;
    float upperArmRotation = 0;
    float lowerArmRotation = 0;
    bool invoked = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<ArmJointFix>& m);
    void OnFixedUpdate() override;
    void Fix();
    // Whether the arm needs no fix now.
    bool IsGood() const;
};

}  // namespace deadlanes
