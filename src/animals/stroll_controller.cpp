/*
 * Steers a body toward a destination that a repeating timer keeps changing. SetDestination picks
 * the spot and books its own next call; OnFixedUpdate turns the way left into a velocity for the
 * body, the facing and the animator. Enabling starts the timer and disabling stops it.
 * KeepStrollOnTheLanes only sets the y borders that the next pick obeys.
 */
#include "animals/stroll_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(StrollController, void)

void StrollController::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rb", rb);
    v("radius", radius);
    v("offset", offset);
    v("speed", speed, Between(0, 50));
    v("minInterval", minInterval, Between(0, 3600));
    v("maxInterval", maxInterval, Between(0, 3600));
    v("minBorder", minBorder);
    v("maxBorder", maxBorder);
    v("followTarget", followTarget);
    v("animator", animator);
    v("animatorParameter", animatorParameter);
    v("autoFlip", autoFlip);
    v("velocity", velocity);
    v("defaultScale", defaultScale);
    v("destination", destination);
    v("pause", pause);
}

void StrollController::RegisterMethods(MethodTable<StrollController>& m) {
    m.Add("SetDestination", &StrollController::SetDestination);
}

void StrollController::OnEnabled() {
    // Until it has somewhere to go it stays where it is (not off to the world's origin).
    Vec3 at = gameObject()->position();
    destination = Vec2(at.x, at.y);
    SetDestination();
    defaultScale = gameObject()->localScale();
}

void StrollController::OnDisabled() {
    // The timer renews itself, so it is dropped here and OnEnabled can start a single new one.
    CancelInvoke("SetDestination");
}

void StrollController::SetDestination() {
    // Booked before the target is checked, so a missing target skips one pick and does not end the
    // timer.
    Invoke("SetDestination", Random::Range(minInterval, maxInterval));
    GameObject* target = followTarget.get();
    if (!target) return;
    Vec3 at = target->position();
    destination = Vec2(at.x + Random::Range(-radius.x, radius.x) + offset.x,
                       at.y + Random::Range(-radius.y, radius.y) + offset.y);
    if (minBorder.x != 0) destination.x = std::clamp(destination.x, minBorder.x, maxBorder.x);
    if (minBorder.y != 0) destination.y = std::clamp(destination.y, minBorder.y, maxBorder.y);
}

void StrollController::OnFixedUpdate() {
    // Stays zero when paused or arrived, which stops the body and the animation below.
    velocity = Vec2(0, 0);
    GameObject* self = gameObject();
    Vec3 at = self->position();
    Vec2 to(destination.x - at.x, destination.y - at.y);
    float distance = std::sqrt(to.x * to.x + to.y * to.y);
    // The 0.1 margin also keeps the division below away from zero.
    if (!pause && distance > 0.1f) {
        Vec2 d(to.x / distance, to.y / distance);
        // With a 0.02 s step, 50 * 0.02 is 1, so speed 2 gives 2 units per second along the street
        // and 1.4 straight across it.
        float pace = speed * 50 * Time::fixedDeltaTime();
        velocity = Vec2(d.x * pace, d.y * pace * 0.7f);
        if (autoFlip) {
            float x = velocity.x < 0 ? -defaultScale.x : defaultScale.x;
            Vec3 scale = self->localScale();
            if (scale.x != x || scale.y != defaultScale.y)
                self->SetLocalScale(Vec3(x, defaultScale.y, scale.z));
        }
    }
    if (Rigidbody* body = rb.get()) body->SetVelocity(velocity);
    if (Animator* a = animator.get(); a && !animatorParameter.empty())
        a->SetFloat(animatorParameter,
                    std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y));
}

void KeepStrollOnTheLanes(StrollController& stroll) {
    auto& lanes = Ground::groundColliders;
    if (lanes->empty()) return;
    // The first ground is taken as the farthest lane, with the larger y, and the last as the
    // nearest; std::clamp in SetDestination relies on that order.
    GameObject* farthest = lanes->front().get();
    GameObject* nearest = lanes->back().get();
    if (!farthest || !nearest) return;
    stroll.minBorder.y = nearest->position().y;
    stroll.maxBorder.y = farthest->position().y;
}

}  // namespace deadlanes
