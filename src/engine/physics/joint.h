#pragma once
// The base of the joints. A joint ties the Rigidbody on its own object to another body (or to
// a point of the world). Disabling or removing the joint, or its object, lets go at once.
#include "engine/core/component.h"

class b2Body;
class b2Joint;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Joint : public Component {
    DL_COMPONENT(Joint)
  public:
    bool enableCollision = false;  // whether the two bodies still collide with each other

    ~Joint() override;
    void Fields(FieldVisitor& v) override;

    // The Rigidbody on the joint's own object.
    Rigidbody* attachedRigidbody() const;
    // Whether the joint currently holds (both bodies exist).
    bool IsConnected() const { return joint_ != nullptr; }
    b2Joint* joint() const { return joint_; }

    void OnEnabled() override;
    void OnDisabled() override;

  protected:
    friend class PhysicsWorld;
    // The other body: nullptr with ok for the world; ok false while it cannot be made (yet).
    virtual b2Body* OtherBody(bool& ok) const;
    virtual b2Joint* Create(PhysicsWorld& physics, b2Body* own, b2Body* other) = 0;
    // Per step, after the bodies were synced: carry field changes over to the joint.
    virtual void Update(PhysicsWorld& physics) {}
    // Whether the joint must be made again (a body changed or the mirroring flipped).
    virtual bool NeedsRebuild() const { return false; }

    PhysicsWorld* physics_ = nullptr;
    b2Joint* joint_ = nullptr;
    uint32_t listIndex_ = 0;
};

}  // namespace engine
