#pragma once
// Hit effects that are nothing but one-shot bursts of world-space particles (the blood spray at a
// bullet hit) are played on shared copies of their template. The first hit makes a copy; later
// hits move a live copy to their spot and fire its bursts again there. Particles live in world
// space, so every hit's spray flies, lands and reports its collisions exactly as on a copy of its
// own, while a crowd under fire costs a handful of particle systems instead of one per hit.
//
// A shared copy takes hits while each of its systems has room for one more burst, and goes
// (as a whole, root included) once all its particles are gone.
//
// A template is shared when every particle system in it simulates in world space, does not loop,
// starts at once, emits only bursts at its start and removes itself when done ("destroy"), and
// nothing in it plays a sound. The template's other components must not care where the copy
// stands or how often it plays (a component reacting to particle collisions is fine). Other
// templates get a fresh copy for every play, as Instantiate gives.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class ParticleSystem;

class ParticleBursts {
  public:
    // Plays the effect at `position` (no rotation) and returns the copy that shows it. Copies
    // are shared only between plays of the same template with the same `variant` (say, the
    // collision layer the caller gives them); `setup` runs once on every new copy, before its
    // first burst.
    static GameObject* Play(GameObject* effectTemplate, Vec3 position, int variant = 0,
                            const std::function<void(GameObject*)>& setup = {});
    static bool Shareable(const GameObject* effectTemplate);
};

// On a shared copy: fires its bursts at each play and removes the copy once it is spent.
class ParticleBurstCopy : public Component {
    DL_COMPONENT(ParticleBurstCopy)
  public:
    // Whether every system can take one more burst without passing its particle limit.
    bool HasRoom() const;
    // Each burst of each system, emitted now where the copy stands.
    void Fire();
    bool spent() const { return spent_; }

    void OnCreated() override;
    void OnLateUpdate() override;

  private:
    std::vector<Ref<ParticleSystem>> systems_;
    bool spent_ = false;
};

}  // namespace engine
