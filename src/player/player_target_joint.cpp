/*
 * Copies the x and y of a scene object into a target joint at each fixed update, doing nothing
 * while either reference is empty.
 */
#include "player/player_target_joint.h"

#include "engine/physics/target_joint.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(PlayerTargetJoint, void)

void PlayerTargetJoint::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("tj", tj);
    v("target", target);
}

void PlayerTargetJoint::OnFixedUpdate() {
    TargetJoint* joint = tj.get();
    GameObject* point = target.get();
    if (joint && point) joint->SetTarget(Vec2(point->position().x, point->position().y));
}

}  // namespace deadlanes
