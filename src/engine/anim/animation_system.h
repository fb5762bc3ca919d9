#pragma once
// The animation subsystem (order 400): steps every enabled Animator of the world in creation
// order in the frame's animate phase (after frame hooks and due schedules), and solves the IK
// limbs after the after-frame hooks, when the game has placed the IK targets.
#include <memory>
#include <vector>

#include "engine/core/system.h"

namespace engine {

struct EngineOptions;
class IKLimb;

class AnimationSystem : public System {
  public:
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);
    void Animate(World& world, float dt) override;
    void AfterLateUpdate(World& world) override;

  private:
    // Kept from frame to frame, so that the IK pass allocates nothing once warm.
    std::vector<const IKLimb*> managed_;  // sorted
    std::vector<IKLimb*> solve_;
};

}  // namespace engine
