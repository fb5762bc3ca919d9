#pragma once
// A battered city bus that ploughs down the street. Every ragdoll limb that enters its trigger
// kills its body on the spot: the chest is thrown away from the bus, every limb bleeds and the
// crash sounds. Its wheels turn with its speed along the street. How it drives is up to whoever
// moves its rigid body (the opening story pushes it, a called-in bus drives itself, CalledBus).
// The character's limbs carry no BodyPart, so the bus never runs the player over.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;
}  // namespace engine

namespace deadlanes {

class Body;

class Bus : public engine::Component {
    DL_COMPONENT(Bus)
  public:
    engine::Ref<engine::Animator> animator;  // its looks (lights, shaking); not driven by code
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* crashAudioClip = nullptr;
    std::vector<engine::Ref<engine::GameObject>> wheels;
    // Below this speed along the street the bus runs nobody over (a parked bus lets the crowd
    // squeeze past); 0: it kills at rest too.
    float killSpeed = 0;
    // The push on a run-over body's chest, along the line from the bus to the body.
    float throwForce = 500;
    // Bodies it has run over (the crash is counted once per body).
    int runOver = 0;

    void Fields(engine::FieldVisitor& v) override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;

    // Degrees per second the wheels turn at a speed vx along the street.
    static float WheelTurnRate(float vx) { return -60.0f * vx; }
    // Runs the body over: kills it, throws its chest away from `from`, makes every limb bleed.
    static void RunOver(Body& body, engine::Vec2 from, float throwForce = 500);
};

}  // namespace deadlanes
