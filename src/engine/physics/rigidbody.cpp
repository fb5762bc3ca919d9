/*
 * Keeps a component's physics settings in its own fields and passes them to the Box2D body while
 * one exists. Enabling registers it with PhysicsWorld, and the body is made later, in Flush. Calls
 * that act on the body (forces, moves, sleep) go through EnsureBody, which flushes early if
 * needed, while setters leave the value in the fields until then. Angles are in degrees here and
 * converted to radians for Box2D.
 */
#include "engine/physics/rigidbody.h"

#include "engine/physics/physics_world.h"

namespace engine {

DL_REGISTER_COMPONENT(Rigidbody, void)

Rigidbody::~Rigidbody() {
    if (physics_) physics_->Remove(this);
}

void Rigidbody::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("bodyType", bodyType_);  // 0 dynamic, 1 kinematic, 2 static
    v("mass", mass_, Between(0.0001, 100000));
    v("gravityScale", gravityScale_, Between(-100, 100));
    v("drag", drag_, Between(0, 1000));
    v("angularDrag", angularDrag_, Between(0, 1000));
    v("freezePositionX", freezeX_);
    v("freezePositionY", freezeY_);
    v("freezeRotation", freezeRotation_);
    v("continuous", continuous_);
    v("meetsAnimated", meetsAnimated_);
    v("velocity", velocity_);
    v("angularVelocity", angularVelocity_);
}

void Rigidbody::OnEnabled() {
    // physics_ marks a registered component, so enabling again does not add it twice. With no
    // physics world it stays unregistered, and its setters only store values.
    if (!physics_)
        if (PhysicsWorld* p = PhysicsWorld::Of(this)) p->Add(this);
}

void Rigidbody::OnDisabled() {
    if (physics_) physics_->Remove(this);
}

b2Body* Rigidbody::EnsureBody() {
    // Flush builds everything waiting in the world, not just this body. The result is still
    // nullptr for a component that was never registered, so callers test it.
    if (!body_ && physics_ && pending_) physics_->Flush();
    return body_;
}

void Rigidbody::SetBodyType(BodyType type) {
    // A number cast to BodyType can lie outside the three values: 7 becomes Dynamic.
    if (type != BodyType::Dynamic && type != BodyType::Kinematic && type != BodyType::Static)
        type = BodyType::Dynamic;
    bodyType_ = type;
    // Speeds left from dynamic use are cleared before ApplyType runs, since a kinematic body
    // follows its object until code gives it a velocity.
    if (type == BodyType::Kinematic) {
        velocity_ = {};
        angularVelocity_ = 0;
    }
    if (body_) physics_->ApplyType(this);
}

void Rigidbody::SetMass(float mass) {
    mass_ = mass;
    if (body_) physics_->ApplyMass(this);
}

void Rigidbody::SetGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_) body_->SetGravityScale(scale);
}

void Rigidbody::SetDrag(float drag) {
    drag_ = drag;
    // Negative damping would speed the body up. After SetDrag(-1) the body gets 0, while drag()
    // still returns -1.
    if (body_) body_->SetLinearDamping(std::max(0.0f, drag));
}

void Rigidbody::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    if (body_) body_->SetAngularDamping(std::max(0.0f, drag));
}

void Rigidbody::SetConstraints(bool freezeX, bool freezeY, bool freezeRotation) {
    if (freezeX == freezeX_ && freezeY == freezeY_ && freezeRotation == freezeRotation_) return;
    freezeX_ = freezeX;
    freezeY_ = freezeY;
    freezeRotation_ = freezeRotation;
    if (body_) physics_->ApplyConstraints(this);
}

void Rigidbody::SetContinuous(bool on) {
    continuous_ = on;
    if (body_) body_->SetBullet(on);
}

void Rigidbody::SetMeetsAnimated(bool on) {
    if (on == meetsAnimated_) return;
    meetsAnimated_ = on;
    if (body_) physics_->RefilterContacts(this);
}

void Rigidbody::SetCollisionGroup(int group) {
    // Box2D filters a pair when it forms, so a group change reaches existing contacts only by
    // filtering them again.
    if (group == collisionGroup_) return;
    collisionGroup_ = group;
    if (body_) physics_->RefilterContacts(this);
}

Vec2 Rigidbody::velocity() const {
    return body_ ? FromB2(body_->GetLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec2 v) {
    velocity_ = v;
    // A static body keeps the value in the field only.
    if (bodyType_ == BodyType::Static) return;
    if (body_) body_->SetLinearVelocity(ToB2(v));
    if (bodyType_ == BodyType::Kinematic) {
        // Either kind of motion counts: {0, 0} on a body still turning leaves it driven, and only
        // when both are zero does it follow its object again.
        bool driven = v.SqrLength() > 0 || angularVelocity() != 0;
        // velocityDriven_ still holds the earlier state here, so the object's pose is marked only
        // on the change from following to driven, not at each new speed.
        if (driven && !velocityDriven_ && physics_ && body_) physics_->MarkSynced(this);
        velocityDriven_ = driven;
        following_ = false;
    }
}

float Rigidbody::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(float degreesPerSecond) {
    angularVelocity_ = degreesPerSecond;
    if (bodyType_ == BodyType::Static) return;
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    if (bodyType_ == BodyType::Kinematic) {
        // The linear velocity is read back so that stopping the turn does not end a drive that
        // still moves the body.
        bool driven = degreesPerSecond != 0 || velocity().SqrLength() > 0;
        if (driven && !velocityDriven_ && physics_ && body_) physics_->MarkSynced(this);
        velocityDriven_ = driven;
        following_ = false;
    }
}

Vec2 Rigidbody::position() const {
    return body_ ? FromB2(body_->GetPosition()) : gameObject()->position().xy();
}

float Rigidbody::rotation() const {
    return body_ ? body_->GetAngle() * kRad2Deg : gameObject()->rotation();
}

void Rigidbody::SetPosition(Vec2 p) {
    // The object must move first, because Teleport copies the object's pose to the body.
    gameObject()->SetPosition(p);
    if (body_) physics_->Teleport(this);
}

void Rigidbody::SetRotation(float degrees) {
    gameObject()->SetRotation(degrees);
    if (body_) physics_->Teleport(this);
}

Vec2 Rigidbody::worldCenterOfMass() const {
    return body_ ? FromB2(body_->GetWorldCenter()) : position();
}

float Rigidbody::inertia() const {
    return body_ ? body_->GetInertia() : 0.0f;
}

Vec2 Rigidbody::GetPointVelocity(Vec2 worldPoint) const {
    // With a body the turn counts too: at 90 degrees per second (1.57 rad/s), a point 2 m from the
    // centre gains 3.14 m/s. Without one, the point makes no difference.
    return body_ ? FromB2(body_->GetLinearVelocityFromWorldPoint(ToB2(worldPoint))) : velocity_;
}

void Rigidbody::AddForce(Vec2 force, ForceMode mode) {
    b2Body* b = EnsureBody();
    if (!b) return;
    // An impulse changes velocity by impulse / mass at once: 10 N s on 2 kg adds 5 m/s. The last
    // argument wakes a sleeping body, which would otherwise ignore the call.
    if (mode == ForceMode::Impulse)
        b->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        b->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode) {
    b2Body* b = EnsureBody();
    if (!b) return;
    if (mode == ForceMode::Impulse)
        b->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
    else
        b->ApplyForce(ToB2(force), ToB2(worldPoint), true);
}

void Rigidbody::AddRelativeForce(Vec2 force, ForceMode mode) {
    const GameObject* o = gameObject();
    AddForce(o->right() * force.x + o->up() * force.y, mode);
}

void Rigidbody::AddTorque(float torque, ForceMode mode) {
    b2Body* b = EnsureBody();
    if (!b) return;
    if (mode == ForceMode::Impulse)
        b->ApplyAngularImpulse(torque, true);
    else
        b->ApplyTorque(torque, true);
}

void Rigidbody::MovePosition(Vec2 p) {
    if (!EnsureBody()) return;
    // Only the request is stored. A second call before it is picked up replaces the first target,
    // and a turn has its own flag, so both can be queued together.
    moveTarget_ = p;
    moveQueued_ = true;
}

void Rigidbody::MoveRotation(float degrees) {
    if (!EnsureBody()) return;
    moveRotTarget_ = degrees;
    moveRotQueued_ = true;
}

void Rigidbody::Sleep() {
    if (b2Body* b = EnsureBody(); b && b->GetType() != b2_staticBody) {
        // Box2D also zeroes the body's velocities here, so a move towards the object's pose cannot
        // continue.
        b->SetAwake(false);
        following_ = false;
    }
}

void Rigidbody::WakeUp() {
    if (b2Body* b = EnsureBody(); b && b->GetType() != b2_staticBody) b->SetAwake(true);
}

bool Rigidbody::IsSleeping() const {
    // Asking may build the body, hence the cast. Without a body the answer is false, so IsAwake()
    // returns true.
    b2Body* b = const_cast<Rigidbody*>(this)->EnsureBody();
    return b && !b->IsAwake();
}

}  // namespace engine
