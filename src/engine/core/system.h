#pragma once
// Subsystems of the platform layer (physics, animation, sound, input, rendering, UI, network)
// plug into the world's frame at fixed phases.

namespace engine {

class World;

class System {
  public:
    virtual ~System() = default;
    virtual void PollInput(World&) {}            // 1. start of frame
    virtual void FixedStep(World&, float dt) {}  // 3. after the components' fixed hooks
    virtual void Animate(World&, float dt) {}    // 6. animators
    virtual void AfterLateUpdate(World&) {}      // 7. after after-frame hooks (IK)
    virtual void Render(World&) {}               // 8.
    virtual void EndOfFrame(World&) {}           // 9. after removals and scene changes
    virtual void SceneUnloading(World&) {}       // before a scene's objects are removed
    virtual void SceneLoaded(World&) {}
};

}  // namespace engine
