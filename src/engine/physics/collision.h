#pragma once
#include <algorithm>
// What a collision hook is told. Seen from the object whose hook runs: `collider`, `rigidbody`
// and `gameObject` are the other side (what was hit), `otherCollider` and `otherRigidbody` this
// side's own.
#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
    Vec2 point;            // world position of the contact
    Vec2 normal;           // unit normal pointing from the other collider towards this one
    float separation = 0;  // negative while the shapes overlap
};

struct Collision {
    Collider* collider = nullptr;         // the other collider
    Collider* otherCollider = nullptr;    // this side's collider
    Rigidbody* rigidbody = nullptr;       // the other collider's body (nullptr when static)
    Rigidbody* otherRigidbody = nullptr;  // this side's body (nullptr when static)
    GameObject* gameObject = nullptr;     // the other collider's object
    // The velocity of the other side relative to this one at the moment of impact.
    Vec2 relativeVelocity;
    ContactPoint contacts[2];
    int contactCount = 0;  // 0 on exits and for triggers

    // The i-th contact point; the last one (or an empty point) for an index out of range.
    const ContactPoint& GetContact(int i) const {
        static const ContactPoint kNone{};
        if (contactCount <= 0) return kNone;
        return contacts[std::clamp(i, 0, std::min(contactCount, 2) - 1)];
    }
};

}  // namespace engine
