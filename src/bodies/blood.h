#pragma once
// On a blood spray: where its droplets land it leaves a decal on the street, drawn from the swap
// pool so a long fight keeps at most the pool's quota of stains per decal template.
#include <vector>

#include "engine/core/component.h"
#include "engine/render/particle_system.h"

namespace deadlanes {

class RandomBlood;

class Blood : public engine::Component {
    DL_COMPONENT(Blood)
  public:
    std::vector<engine::ParticleCollisionEvent> collisionEvents;  // reused between calls
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<RandomBlood> randomBlood;  // on the decal template

    void Fields(engine::FieldVisitor& v) override;
    void OnEnabled() override;
    void OnParticleCollision(engine::GameObject* other) override;
};

}  // namespace deadlanes
