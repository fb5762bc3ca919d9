/*
 * Spins the wheels from the rigid body's speed on each physics step, and kills the ragdoll whose
 * limb enters the trigger. OnTriggerEnter narrows the collider down to a living body and checks
 * the bus's speed before it hands over to RunOver, then counts the kill and plays the crash.
 * RunOver is static and uses no bus state, so other code can call it with its own origin and
 * force.
 */
#include "tools/bus.h"

#include <cmath>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Bus, void)

void Bus::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("rb", rb);
    v("audioSource", audioSource);
    v("crashAudioClip", crashAudioClip);
    v("wheels", wheels);
    v("killSpeed", killSpeed, Between(0, 100));
    v("throwForce", throwForce, Between(0, 1e6));
}

void Bus::OnFixedUpdate() {
    Rigidbody* body = rb.get();
    if (!body) return;
    float vx = body->velocity().x;
    if (vx == 0) return;
    // At vx = 9 the rate is -540 degrees per second, so a step of 0.02 seconds turns each wheel by
    // -10.8.
    float turn = Time::deltaTime() * WheelTurnRate(vx);
    for (auto& ref : wheels)
        if (GameObject* wheel = ref.get()) wheel->SetLocalRotation(wheel->localRotation() + turn);
}

void Bus::RunOver(Body& body, Vec2 from, float throwForce) {
    // The limbs as the bus finds them: a dying body lets go of its limb components.
    std::vector<BodyPart*> limbs;
    for (auto& ref : body.bodyParts) limbs.push_back(ref.get());
    body.Die();
    Vec2 d = body.gameObject()->position().xy() - from;
    // A body right at the origin point has no direction to normalise; it gets a zero push but
    // still bleeds.
    Vec2 direction = d.Length() > 1e-5f ? d.Normalized() : Vec2{0, 0};
    for (BodyPart* part : limbs) {
        if (!part) break;  // a limb gone stops the walk, as a blast's does
        if (part->gameObject()->name() == "ChestRb")
            if (Rigidbody* chest = part->rb.get()) chest->AddForce(direction * throwForce);
        part->Bleed(part->gameObject()->position().xy());
    }
}

void Bus::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Body")) return;
    auto* part = other->gameObject()->GetComponent<BodyPart>();
    if (!part) return;  // the character's limbs and anything else that is no ragdoll's limb
    Body* body = part->body.get();
    // Several limbs of one body can enter the trigger; skipping the dead keeps runOver and the
    // crash sound to one per body.
    if (!body || body->isDead) return;
    // The speed counts in either direction, and exactly killSpeed is enough. With a threshold set,
    // a bus without a rigid body kills nobody.
    if (killSpeed > 0) {
        Rigidbody* own = rb.get();
        if (!own || std::fabs(own->velocity().x) < killSpeed) return;
    }
    RunOver(*body, gameObject()->position().xy(), throwForce);
    ++runOver;
    if (AudioSource* source = audioSource.get(); source && crashAudioClip)
        source->PlayOneShot(crashAudioClip);
}

}  // namespace deadlanes
