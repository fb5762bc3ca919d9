#pragma once
// The base of every 2D collider. A collider's shape is given in its object's space (offset,
// size, points...) and follows the object's world transform, scale and mirroring included.
// It belongs to the Rigidbody on its object or on the nearest parent; without one it is static.
// A trigger (isTrigger) reports overlaps through OnTriggerEnter/Exit and pushes nothing; a solid
// collider reports OnCollisionEnter/Exit. The component's enabled flag switches it on and off.
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/bounds.h"

class b2Body;
class b2Fixture;

namespace engine {

class PhysicsWorld;
class ContactTracker;
struct QueryShapeCache;
struct QueryShapeCacheDelete {
    void operator()(QueryShapeCache* cache) const;  // the cache is the physics' own type
};
class Rigidbody;

// A convex piece of a collider's shape in some space.
struct ShapePiece {
    enum class Kind { Circle, Polygon, Segment };
    Kind kind = Kind::Polygon;
    std::vector<Vec2>
        points;  // polygon corners (either winding), a segment's two ends, a circle's centre
    float radius = 0;
};

class Collider : public Component {
    DL_COMPONENT(Collider)
  public:
    Vec2 offset;
    bool isTrigger = false;
    float density = 1;  // shares the body's mass between its colliders
    float friction = 0.4f;
    float bounciness = 0;

    ~Collider() override;
    void Fields(FieldVisitor& v) override;

    // The body this collider moves with: the Rigidbody on its object or the nearest parent.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape as it stands now.
    Bounds bounds() const;
    // Whether the point lies in the shape as it stands now (false while the collider is off).
    bool OverlapPoint(Vec2 worldPoint) const;
    // Whether the two are touching (as of the last delivered contacts).
    bool IsTouching(const Collider* other) const;
    bool IsTouchingLayers(uint32_t layerMask = 0xffffffffu) const;

    // The shape as convex pieces in the space of m (m applied to the object-local shape).
    virtual void GetPieces(const Mat2D& m, std::vector<ShapePiece>& out) const = 0;
    // The pieces the simulation collides: GetPieces, unless the shape is better solved as fewer
    // (a capsule is one). Queries and the body's mass still take the shape from GetPieces.
    virtual void GetSimulationPieces(const Mat2D& m, std::vector<ShapePiece>& out) const {
        GetPieces(m, out);
    }
    virtual bool HasSimulationPieces() const { return false; }

    void OnEnabled() override;
    void OnDisabled() override;

  protected:
    // A digest of the shape's own fields; a change rebuilds the shape at the next step.
    virtual uint64_t ShapeHash() const;
    // A field's bits into the digest, a word at a time (every limb's digest is taken at every
    // step); each step is one to one, so a change of any single field changes the digest.
    static uint64_t Mix(uint64_t h, float v) {
        return (h ^ std::bit_cast<uint32_t>(v)) * 1099511628211ull;
    }
    static uint64_t Mix(uint64_t h, Vec2 v) { return Mix(Mix(h, v.x), v.y); }

  private:
    friend class PhysicsWorld;
    friend class ContactTracker;

    // Simulation state, owned by PhysicsWorld.
    PhysicsWorld* physics_ = nullptr;
    b2Body* body_ = nullptr;  // the body the fixtures live on
    bool ownsBody_ = false;   // a static body of its own (no Rigidbody)
    bool onOwnBody_ = false;  // attached_ is on this collider's own object
    Rigidbody* attached_ = nullptr;
    std::vector<b2Fixture*> fixtures_;
    std::vector<uint64_t> pairKeys_;  // contact pairs it is part of
    uint32_t serial_ = 0;             // registration order; orders contact delivery
    uint32_t listIndex_ = 0;
    bool pending_ = false;
    uint64_t rbRevision_ = 0;
    uint64_t seenStamp_ = 0;
    uint64_t builtHash_ = 0;
    Mat2D builtRelative_;
    bool builtTrigger_ = false;
    int builtLayer_ = 0;
    // Where the layer index of its world files it (PhysicsWorld::Index): a static collider's
    // slot in its layer's list, or -1 for a moving one; indexLayer_ -1 when not filed.
    int indexLayer_ = -1;
    int indexSlot_ = -1;
    float builtDensity_ = 0, builtFriction_ = 0, builtBounciness_ = 0;
    std::unique_ptr<QueryShapeCache, QueryShapeCacheDelete>
        queryShapes_;  // made by the first query that needs them
};

}  // namespace engine
