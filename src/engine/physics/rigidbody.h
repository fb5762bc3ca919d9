#pragma once
// A rigid body of the 2D physics. Dynamic bodies are simulated and write their pose back into
// their object; kinematic bodies follow their object (animated limbs) unless code gives them a
// velocity; static bodies stay where their object is. Colliders on the object and on children
// without a body of their own make up its shape.
//
// Units: metres, kilograms, seconds; angles and angular velocities in degrees, torque in N m.
// Forces (ForceMode::Force) act over the next physics step; impulses change velocity at once.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/component.h"

class b2Body;
class b2Joint;

namespace engine {

class PhysicsWorld;

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode { Force = 0, Impulse = 1 };

class Rigidbody : public Component {
    DL_COMPONENT(Rigidbody)
  public:
    ~Rigidbody() override;
    void Fields(FieldVisitor& v) override;
    bool HasEnabledFlag() const override { return false; }

    BodyType bodyType() const { return bodyType_; }
    void SetBodyType(BodyType type);
    bool IsKinematic() const { return bodyType_ == BodyType::Kinematic; }
    void SetKinematic(bool kinematic) {
        SetBodyType(kinematic ? BodyType::Kinematic : BodyType::Dynamic);
    }

    float mass() const { return mass_; }
    void SetMass(float mass);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    float drag() const { return drag_; }  // linear damping
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    // Frozen axes keep the body where it is along x, y, or in rotation.
    bool freezePositionX() const { return freezeX_; }
    bool freezePositionY() const { return freezeY_; }
    bool freezeRotation() const { return freezeRotation_; }
    void SetConstraints(bool freezeX, bool freezeY, bool freezeRotation);
    void SetFreezeRotation(bool freeze) { SetConstraints(freezeX_, freezeY_, freeze); }
    // Continuous collision against other dynamic bodies (fast shells, arrows).
    bool continuous() const { return continuous_; }
    void SetContinuous(bool on);
    // Off: this body passes through kinematic (animated) bodies, touching and waking none of them,
    // and still lands on static ground and other dynamic bodies. Flying debris such as a torn limb
    // would otherwise be solved against every posed limb of a crowd it falls through.
    bool meetsAnimated() const { return meetsAnimated_; }
    void SetMeetsAnimated(bool on);
    // Bodies of one group (not 0; Physics::NewCollisionGroup) make no contacts with each other and
    // still meet every other body: the limbs of one ragdoll, which a side view shows at different
    // depths (the far arm behind the chest, the near one in front).
    int collisionGroup() const { return collisionGroup_; }
    void SetCollisionGroup(int group);

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second, counter-clockwise
    void SetAngularVelocity(float degreesPerSecond);
    // The body's pose (the object's world position and rotation while they agree).
    Vec2 position() const;
    float rotation() const;
    // Teleports body and object.
    void SetPosition(Vec2 p);
    void SetRotation(float degrees);
    Vec2 worldCenterOfMass() const;
    float inertia() const;
    Vec2 GetPointVelocity(Vec2 worldPoint) const;

    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
    // A force in the object's own axes (mirroring included).
    void AddRelativeForce(Vec2 force, ForceMode mode = ForceMode::Force);
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);
    // Moves the body to p (or turns it to degrees) over the next step, pushing what is in the way.
    void MovePosition(Vec2 p);
    void MoveRotation(float degrees);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    bool IsAwake() const { return !IsSleeping(); }

    // The simulation's body (nullptr until the first physics step or query after activation).
    b2Body* body() const { return body_; }

    void OnEnabled() override;
    void OnDisabled() override;

  private:
    friend class PhysicsWorld;
    b2Body* EnsureBody();

    BodyType bodyType_ = BodyType::Dynamic;
    float mass_ = 1;
    float gravityScale_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool freezeX_ = false, freezeY_ = false, freezeRotation_ = false;
    bool continuous_ = false;
    bool meetsAnimated_ = true;
    int collisionGroup_ = 0;
    Vec2 velocity_;              // initial velocity until the body exists
    float angularVelocity_ = 0;  // degrees per second

    // Simulation state, owned by PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    b2Body* body_ = nullptr;
    b2Joint* constraint_ = nullptr;  // holds frozen axes
    uint32_t listIndex_ = 0;
    bool pending_ = false;
    bool massDirty_ = false;
    bool following_ = false;       // kinematic: moving towards its object's pose this step
    bool velocityDriven_ = false;  // kinematic: moves by a velocity code gave it
    bool moveQueued_ = false, moveRotQueued_ = false;
    bool moving_ = false;  // a MovePosition/MoveRotation is under way this step
    Vec2 moveTarget_;
    float moveRotTarget_ = 0;
    Vec2 velocityBeforeMove_;
    float angularBeforeMove_ = 0;
    uint64_t syncStamp_ = 0;
    Vec2 syncLocalPos_;
    float syncLocalRot_ = 0;
    bool syncMirrored_ = false;  // its own scale faced it the other way
    const GameObject* syncParent_ = nullptr;
    // Parked: an animated body that nothing simulated can meet, kept out of Box2D's broad phase
    // (its fixtures sit in the layer's own tree for queries) until something comes near.
    bool parked_ = false;
    bool parkedDirty_ = false;     // moved or reshaped since its parked proxies were placed
    int64_t nearStep_ = -1000000;  // the last step something that could meet it was near
    std::vector<std::pair<int, int>> parkedProxies_;  // (layer, proxy id)
};

}  // namespace engine
