#pragma once
// Plays an animation when anything enters its trigger: the animator state named like the clip.
#include "engine/core/component.h"

namespace engine {
class Animator;
class AnimationClip;
}  // namespace engine

namespace deadlanes {

class AnimatorTrigger : public engine::Component {
    DL_COMPONENT(AnimatorTrigger)
  public:
    engine::Ref<engine::Animator> animator;
    const engine::AnimationClip* animationClip = nullptr;

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace deadlanes
