/*
 * Passes the campaign's health to an animator at each fixed update and switches the object off at
 * zero health. The sound is played separately, through PlayAudio.
 */
#include "campaign/heartbeat.h"

#include <algorithm>

#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Heartbeat, void)

void Heartbeat::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("audioSource", audioSource);
    v("heartbeatAudio", heartbeatAudio);
}

void Heartbeat::RegisterMethods(engine::MethodTable<Heartbeat>& m) {
    m.Add("PlayAudio", &Heartbeat::PlayAudio);
}

// A health of 25 gives 1 + (1 - 0.5) = 1.5. The clamp keeps the result between 1 and 2.
float Heartbeat::SpeedFor(float health) {
    return 1 + std::clamp(1 - health / 50, 0.0f, 1.0f);
}

void Heartbeat::OnUpdate() {
    if (DO::Campaign().playerHealth <= 0) gameObject()->SetActive(false);
}

void Heartbeat::OnFixedUpdate() {
    float health = DO::Campaign().playerHealth;
    if (health <= 0) return;
    engine::Animator* a = animator.get();
    if (!a) return;
    // At 100 or more the speed parameter keeps its last value; health is still passed on.
    if (health < 100) a->SetFloat("speed", SpeedFor(health));
    a->SetFloat("health", health);
}

void Heartbeat::PlayAudio() {
    if (auto* src = audioSource.get()) src->PlayOneShot(heartbeatAudio);
}

}  // namespace deadlanes
