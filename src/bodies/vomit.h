#pragma once
// On a zombie's vomit particles: lands them on the zombie's lane and hurts the player when they
// reach the player's chest from within `effectiveY` of the zombie's height.
#include <vector>

#include "engine/core/component.h"
#include "engine/render/particle_system.h"

namespace deadlanes {

class Body;

class Vomit : public engine::Component {
    DL_COMPONENT(Vomit)
  public:
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<Body> body;
    float effectiveY = 0.4f;
    std::vector<engine::Particle> enter;
    std::vector<engine::Particle> exit;

    void Fields(engine::FieldVisitor& v) override;
    void OnEnabled() override;
    void OnFixedUpdate() override;
    void OnParticleTrigger() override;
};

}  // namespace deadlanes
