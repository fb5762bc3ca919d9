/*
 * Drives a Box2D mouse joint between the world's ground body and this object's body. Create grabs
 * the body at its anchor and then sets the goal. Afterwards SetTarget pushes a new goal straight
 * away, and Update picks up direct writes to the public fields by comparing them with the applied
 * copies.
 */
#include "engine/physics/target_joint.h"

#include "engine/physics/physics_world.h"

namespace engine {

DL_REGISTER_COMPONENT(TargetJoint, Joint)

void TargetJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    v("anchor", anchor);
    v("target", target);
    v("autoConfigureTarget", autoConfigureTarget);
    v("maxForce", maxForce);
    v("frequency", frequency);
    v("dampingRatio", dampingRatio);
}

void TargetJoint::SetTarget(Vec2 worldPoint) {
    target = worldPoint;
    // Marks the target as chosen, so that Create doesn't replace it with the anchor's position.
    targetSet_ = true;
    if (joint_) {
        static_cast<b2MouseJoint*>(joint_)->SetTarget(ToB2(worldPoint));
        appliedTarget_ = worldPoint;
    }
}

b2Joint* TargetJoint::Create(PhysicsWorld& physics, b2Body* own, b2Body* other) {
    Vec2 worldAnchor = gameObject()->TransformPoint(anchor);
    // Happens at most once: a joint made again later keeps the earlier target.
    if (autoConfigureTarget && !targetSet_) target = worldAnchor;
    targetSet_ = true;
    b2MouseJointDef d;
    d.bodyA = physics.ground();  // a target joint pulls towards a point of the world
    d.bodyB = own;
    // Box2D fixes the grabbed point on the body from this value. Passing the goal here would hold
    // the body at the wrong spot, so the goal follows through SetTarget once the joint exists.
    d.target = ToB2(worldAnchor);  // where the body is held
    d.maxForce = std::max(0.0f, maxForce);
    // Converts frequency and damping ratio using the body's mass: 5 Hz and ratio 1 on 2 kg give a
    // stiffness of about 1974 N/m and a damping of about 126 N s/m.
    b2LinearStiffness(d.stiffness, d.damping, std::max(0.0f, frequency),
                      std::max(0.0f, dampingRatio), d.bodyA, d.bodyB);
    d.collideConnected = enableCollision;
    // Stored as a Joint pointer, so whoever reads it back must cast to Joint first, not to the
    // derived type.
    d.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint*>(this));
    auto* j = static_cast<b2MouseJoint*>(physics.world().CreateJoint(&d));
    j->SetTarget(ToB2(target));
    appliedTarget_ = target;
    appliedMaxForce_ = maxForce;
    appliedFrequency_ = frequency;
    appliedDamping_ = dampingRatio;
    return j;
}

void TargetJoint::Update(PhysicsWorld&) {
    // Needs a live joint_, which is used here without a null check.
    auto* j = static_cast<b2MouseJoint*>(joint_);
    if (target != appliedTarget_) {
        j->SetTarget(ToB2(target));
        appliedTarget_ = target;
    }
    if (maxForce != appliedMaxForce_) {
        j->SetMaxForce(std::max(0.0f, maxForce));
        appliedMaxForce_ = maxForce;
    }
    // The spring follows the body's mass, which may have changed since.
    float stiffness, damping;
    b2LinearStiffness(stiffness, damping, std::max(0.0f, frequency), std::max(0.0f, dampingRatio),
                      j->GetBodyA(), j->GetBodyB());
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
    appliedFrequency_ = frequency;
    appliedDamping_ = dampingRatio;
}

}  // namespace engine
