/*
 * Builds a Box2D revolute joint from the component's fields and keeps it in step with them. Create
 * records the values it applied, and Update passes on later changes by comparing against those.
 * Fields and readings are in degrees in the object's own sense of rotation; a mirrored object has
 * its signs flipped on the way into Box2D and back.
 */
#include "engine/physics/hinge_joint.h"

#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

DL_REGISTER_COMPONENT(HingeJoint, Joint)

void HingeJoint::Fields(FieldVisitor& v) {
    Joint::Fields(v);
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("connectedAnchor", connectedAnchor);
    v("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor);
    v("useLimits", useLimits);
    v("lowerAngle", lowerAngle);
    v("upperAngle", upperAngle);
    v("useMotor", useMotor);
    v("motorSpeed", motorSpeed);
    v("maxMotorTorque", maxMotorTorque);
}

// A null result has two meanings: with ok true the hinge is to the world, with ok false there is
// no body to join.
b2Body* HingeJoint::OtherBody(bool& ok) const {
    ok = true;
    if (connectedBody.handle().IsNull()) return nullptr;  // hinged to the world
    // A connected body that was removed leaves the limb detached: it is not pinned to the world.
    Rigidbody* rb = connectedBody.get();
    if (!rb || !rb->body()) {
        ok = false;
        return nullptr;
    }
    return rb->body();
}

namespace {
// Limits in Box2D's terms: the same angles, or mirrored ones under a reflection.
void Limits(float lower, float upper, bool mirrored, float& lo, float& hi) {
    if (lower > upper) std::swap(lower, upper);
    // Mirroring negates and swaps the ends, so 10 to 45 degrees becomes -45 to -10 and lo stays
    // below hi.
    lo = (mirrored ? -upper : lower) * kDeg2Rad;
    hi = (mirrored ? -lower : upper) * kDeg2Rad;
}
}  // namespace

// Needs a real body for other even when hinged to the world, where OtherBody gives null.
b2Joint* HingeJoint::Create(PhysicsWorld& physics, b2Body* own, b2Body* other) {
    GameObject* o = gameObject();
    Vec2 worldAnchor = o->TransformPoint(anchor);
    Rigidbody* conn = connectedBody.get();
    Vec2 worldConnected;
    if (autoConfigureConnectedAnchor) {
        worldConnected = worldAnchor;
        connectedAnchor =
            conn ? conn->gameObject()->InverseTransformPoint(worldAnchor) : worldAnchor;
    } else {
        worldConnected =
            conn ? conn->gameObject()->TransformPoint(connectedAnchor) : connectedAnchor;
    }
    mirrored_ = o->worldMatrix().Determinant() < 0;
    float sign = mirrored_ ? -1.0f : 1.0f;
    float relative = own->GetAngle() - other->GetAngle();
    // Taken once and stored without the mirroring, so a joint made again later still measures from
    // the first pose.
    if (!referenceSet_) {
        reference_ = sign * relative;
        referenceSet_ = true;
    }
    b2RevoluteJointDef d;
    d.bodyA = other;
    d.bodyB = own;
    d.localAnchorA = other->GetLocalPoint(ToB2(worldConnected));
    d.localAnchorB = own->GetLocalPoint(ToB2(worldAnchor));
    // Keep the angle continuous with the first pose, whole turns of the bodies aside.
    d.referenceAngle = relative - std::remainder(relative - sign * reference_, 2.0f * kPi);
    d.enableLimit = useLimits;
    Limits(lowerAngle, upperAngle, mirrored_, d.lowerAngle, d.upperAngle);
    d.enableMotor = useMotor;
    d.motorSpeed = sign * motorSpeed * kDeg2Rad;
    d.maxMotorTorque = maxMotorTorque;
    d.collideConnected = enableCollision;
    d.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint*>(this));
    appliedLimits_ = useLimits;
    appliedLower_ = lowerAngle;
    appliedUpper_ = upperAngle;
    appliedMotor_ = useMotor;
    appliedSpeed_ = motorSpeed;
    appliedTorque_ = maxMotorTorque;
    return physics.world().CreateJoint(&d);
}

// Needs a live joint_, as it is used without a check.
void HingeJoint::Update(PhysicsWorld&) {
    auto* r = static_cast<b2RevoluteJoint*>(joint_);
    if (useLimits != appliedLimits_) {
        r->EnableLimit(useLimits);
        appliedLimits_ = useLimits;
    }
    if (lowerAngle != appliedLower_ || upperAngle != appliedUpper_) {
        float lo, hi;
        Limits(lowerAngle, upperAngle, mirrored_, lo, hi);
        r->SetLimits(lo, hi);
        appliedLower_ = lowerAngle;
        appliedUpper_ = upperAngle;
    }
    if (useMotor != appliedMotor_ || motorSpeed != appliedSpeed_ ||
        maxMotorTorque != appliedTorque_) {
        r->EnableMotor(useMotor);
        r->SetMotorSpeed((mirrored_ ? -1.0f : 1.0f) * motorSpeed * kDeg2Rad);
        r->SetMaxMotorTorque(maxMotorTorque);
        appliedMotor_ = useMotor;
        appliedSpeed_ = motorSpeed;
        appliedTorque_ = maxMotorTorque;
    }
    // Kept so that jointAngle can still answer once the joint is gone.
    lastAngle_ = jointAngle();
}

// The mirroring sign is built into the reference angle, limits and motor speed, so a flip needs a
// new joint.
bool HingeJoint::NeedsRebuild() const {
    return (gameObject()->worldMatrix().Determinant() < 0) != mirrored_;
}

float HingeJoint::jointAngle() const {
    if (!joint_) return lastAngle_;
    float a = static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle() * kRad2Deg;
    return mirrored_ ? -a : a;
}

float HingeJoint::jointSpeed() const {
    if (!joint_) return 0;
    float s = static_cast<b2RevoluteJoint*>(joint_)->GetJointSpeed() * kRad2Deg;
    return mirrored_ ? -s : s;
}

float HingeJoint::referenceAngle() const {
    return reference_ * kRad2Deg;
}

}  // namespace engine
