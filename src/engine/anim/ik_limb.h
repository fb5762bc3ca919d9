#pragma once
// Two-bone IK for an arm: turns the upper and the lower bone so that the end effector (the hand)
// lies on the target, or points straight at it when it is out of reach. bendDirection +1 puts the
// middle joint counter-clockwise of the line from the shoulder to the target, -1 clockwise; under
// a mirrored parent (negative scale) the bend mirrors with the picture. Bone lengths are taken
// from the pose each frame. Limbs are solved after the after-frame hooks (AnimationSystem), unless
// the IKManager that governs them is disabled.
#include <vector>

#include "engine/core/component.h"

namespace engine {

class IKLimb : public Component {
    DL_COMPONENT(IKLimb)
  public:
    IKLimb();
    ~IKLimb() override;

    Ref<GameObject> upper;     // the upper arm (rotates about its own position)
    Ref<GameObject> lower;     // the forearm
    Ref<GameObject> effector;  // the hand
    Ref<GameObject> target;
    float bendDirection = 1;

    void Fields(FieldVisitor& v) override;
    // Solves now.
    void Solve();
    static const std::vector<IKLimb*>& All();  // creation order; removed ones are nullptr
    // Squeezes removed ones out of All() (between passes, never while walking it).
    static void Compact();

  private:
    size_t registryIndex_;
};

}  // namespace engine
