#pragma once
// Keeps a target joint's target on a moving point of the rig.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class TargetJoint;
}

namespace deadlanes {

class PlayerTargetJoint : public engine::Component {
    DL_COMPONENT(PlayerTargetJoint)
  public:
    engine::Ref<engine::TargetJoint> tj;
    engine::Ref<engine::GameObject> target;

    void Fields(engine::FieldVisitor& v) override;
    void OnFixedUpdate() override;
};

}  // namespace deadlanes
