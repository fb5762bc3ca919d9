#pragma once
// The heartbeat effect of the game screen: it beats faster as the player's health falls below
// 50 and goes away for good once the player is dead.
#include "engine/core/component.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class Heartbeat : public engine::Component {
    DL_COMPONENT(Heartbeat)
  public:
    engine::Ref<engine::Animator> animator;  // float parameters "speed" and "health"
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* heartbeatAudio = nullptr;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Heartbeat>& m);
    void OnUpdate() override;
    void OnFixedUpdate() override;

    // One beat's sound (an animation event of each beat).
    void PlayAudio();
    // The beat speed at a health below 100: 1 at 50 and above, rising to 2 at 0.
    static float SpeedFor(float health);
};

}  // namespace deadlanes
