/*
 * Moves its object part of the way towards the target's position plus an offset in each late
 * update, with z set to depth.
 */
#include "player/smooth_follow.h"

#include "engine/core/time.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(SmoothFollow, void)

void SmoothFollow::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("followSpeedX", followSpeedX);
    v("followSpeedY", followSpeedY);
    v("depth", depth);
    v("targetTransform", targetTransform);
    v("offsetX", offsetX);
    v("offsetY", offsetY);
}

void SmoothFollow::OnLateUpdate() {
    Follow(Time::deltaTime());
}

void SmoothFollow::Follow(float dt) {
    GameObject* target = targetTransform.get();
    // Without a target the object stays where it is.
    if (!target) return;
    Vec3 here = gameObject()->position();
    Vec3 t = target->position();
    Vec3 goal{t.x + offsetX, t.y + offsetY, depth};
    // Spherical interpolation of the position vectors, x and y each with its own factor.
    float x = Slerp(here, goal, followSpeedX * dt).x;
    // Only y is taken from this result; with followSpeedY 2 and dt 0.02 its factor is 0.04.
    float y = Slerp(here, goal, followSpeedY * dt).y;
    gameObject()->SetPosition(Vec3{x, y, depth});
}

}  // namespace deadlanes
