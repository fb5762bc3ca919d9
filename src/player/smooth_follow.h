#pragma once
// Moves the camera after its target every frame, easing each axis at its own speed.
#include "engine/core/component.h"

namespace deadlanes {

class SmoothFollow : public engine::Component {
    DL_COMPONENT(SmoothFollow)
  public:
    float followSpeedX = 2;
    float followSpeedY = 2;
    float depth = -10;  // the camera's z
    engine::Ref<engine::GameObject> targetTransform;
    float offsetX = 0;
    float offsetY = 0;

    void Fields(engine::FieldVisitor& v) override;
    // After the frame hooks, so the camera sees where the target went this frame.
    void OnLateUpdate() override;
    // One easing step of dt seconds (the frame hook calls it with the frame's delta).
    void Follow(float dt);
};

}  // namespace deadlanes
