/*
 * Checks the object's particle systems and audio sources on each late update and destroys the
 * whole object once none is running; an active looping one keeps it alive.
 */
#include "hazards/one_shot_effect.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/render/particle_bursts.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(OneShotEffect, void)

bool OneShotEffect::Running() const {
    // Particles still in the air count as running even after emission has stopped.
    for (const ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (ps->IsActiveAndEnabled() && (ps->loop || ps->IsPlaying() || ps->particleCount() > 0))
            return true;
    for (const AudioSource* source : gameObject()->GetComponentsInChildren<AudioSource>())
        if (source->IsActiveAndEnabled() && (source->loop || source->IsPlaying())) return true;
    return false;
}

void OneShotEffect::OnLateUpdate() {
    // Objects carrying a ParticleBurstCopy are left alone, and done_ limits the destroy request to
    // one.
    if (done_ || gameObject()->GetComponent<ParticleBurstCopy>()) return;
    if (Running()) return;
    done_ = true;
    gameObject()->world().Destroy(gameObject());
}

}  // namespace deadlanes
