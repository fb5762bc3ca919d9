/*
 * Enabling queues the joint with its object's PhysicsWorld, which makes the Box2D joint at a later
 * flush or step; physics_ is set only while registered.
 */
#include "engine/physics/joint.h"

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

DL_REGISTER_COMPONENT(Joint, void)

Joint::~Joint() {
    if (physics_) physics_->Remove(this);
}

void Joint::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("enableCollision", enableCollision);
}

Rigidbody* Joint::attachedRigidbody() const {
    return GetComponent<Rigidbody>();
}

b2Body* Joint::OtherBody(bool& ok) const {
    // TryCreateJoint takes nullptr with ok true as the world's ground body.
    ok = true;
    return nullptr;
}

void Joint::OnEnabled() {
    if (!physics_)
        if (PhysicsWorld* p = PhysicsWorld::Of(this)) p->Add(this);
}

void Joint::OnDisabled() {
    if (physics_) physics_->Remove(this);
}

}  // namespace engine
