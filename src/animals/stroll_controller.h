#pragma once
// Walks a creature's rigid body about the object it follows: every few seconds a new spot in a
// box round that object (optionally kept within fixed borders), reached at a steady pace; across
// the street it walks at 0.7 of its pace. The cat and the chicken stroll with it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine

namespace deadlanes {

class StrollController : public engine::Component {
    DL_COMPONENT(StrollController)
  public:
    engine::Ref<engine::Rigidbody> rb;  // the body it drives
    engine::Vec2 radius;                // half-size of the box of destinations
    engine::Vec2 offset;                // the box's centre from the followed object
    float speed = 1;                    // units per second along the street
    float minInterval = 2, maxInterval = 4;
    // Destinations are clamped in x to [minBorder.x, maxBorder.x] when minBorder.x is not 0,
    // and in y likewise.
    engine::Vec2 minBorder, maxBorder;
    engine::Ref<engine::GameObject> followTarget;
    engine::Ref<engine::Animator> animator;
    std::string animatorParameter;  // float parameter given the walking speed; empty: none
    bool autoFlip = false;          // face the walking direction by mirroring the x scale
    engine::Vec2 velocity;          // given this physics step
    engine::Vec3 defaultScale{1, 1, 1};
    engine::Vec2 destination;
    bool pause = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<StrollController>& m);
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFixedUpdate() override;

    // Picks the next destination round the followed object and schedules the one after.
    void SetDestination();
};

// Keeps the destinations of a stroll between the street's farthest and nearest lanes, wherever
// the street lies: a creature set down off the lanes walks back onto them.
void KeepStrollOnTheLanes(StrollController& stroll);

}  // namespace deadlanes
