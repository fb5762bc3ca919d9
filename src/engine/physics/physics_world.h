#pragma once
// Private to the physics layer: the Box2D world behind PhysicsSystem and the bookkeeping that
// ties bodies, fixtures and joints to components. Only physics .cpp files include this.
#include <box2d/b2_distance.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/fast_body_guard.h"
#include "engine/physics/parked_bodies.h"

namespace engine {

class Collider;
class Component;
class GameObject;
class Joint;
class Rigidbody;
class World;

inline b2Vec2 ToB2(Vec2 v) {
    return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v) {
    return {v.x, v.y};
}

// Room for the Box2D shape of one piece.
struct BuiltShape {
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
};

// The shapes a collider's queries and mass see when the simulation collides others (see
// PhysicsWorld::QueryShapesOf), with the placement and shape digest they were made for.
struct QueryShapeCache {
    Mat2D relative;
    uint64_t hash = 0;
    std::vector<BuiltShape> rooms;
    std::vector<const b2Shape*> shapes;  // into rooms
};

class PhysicsWorld final : public b2ContactListener,
                           public b2ContactFilter,
                           private FastBodyGuard::Surroundings {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of the component's world, or of the current world; nullptr when it has none.
    static PhysicsWorld* Of(const Component* c);
    static PhysicsWorld* Current();

    void Add(Rigidbody* rb);
    void Remove(Rigidbody* rb);
    void Add(Collider* c);
    // notify: send the exits of its contacts (not from a destructor).
    void Remove(Collider* c, bool notify = true);
    void Add(Joint* j);
    void Remove(Joint* j);

    // Makes the bodies, shapes and joints of components registered since the last step.
    void Flush();
    // The part of the step before the simulation: objects' poses, shapes and layers to Box2D.
    void SyncIn(float dt);
    void Step(float dt, int velocityIterations, int positionIterations);
    // See PhysicsSystem::SetWorkerThreads.
    static void SetWorkerThreads(int threads);
    static int WorkerThreads();
    // Moved objects, changed shapes and layers into Box2D now, between steps (teleporting).
    void SyncTransformsNow();

    // Box2D's queries over every collider, parked ones included (see Park). Parked colliders are
    // filed by the layer they had at the last step; those of layers outside `parkedLayers` are not
    // looked at (a caller that filters by layer passes its mask, and saves the walk).
    void QueryAABB(b2QueryCallback* callback, const b2AABB& box, uint32_t parkedLayers = ~0u) const;
    void RayCast(b2RayCastCallback* callback, const b2Vec2& from, const b2Vec2& to,
                 uint32_t parkedLayers = ~0u) const;
    // QueryAABB for a caller that wants only colliders whose object is on one of `layers` now:
    // the others are passed over during the walk, never reported (a wide box over a crowd finds
    // the street's few colliders of a layer without a report for every limb in it).
    void QueryLayers(b2QueryCallback* callback, const b2AABB& box, uint32_t layers) const;

    b2World& world() { return world_; }
    b2Body* ground() { return ground_; }
    ContactTracker& contacts() { return contacts_; }
    float lastDt() const { return lastDt_; }

    // Called by Rigidbody when its settings change while it has a body.
    void ApplyType(Rigidbody* rb);
    void ApplyMass(Rigidbody* rb);
    void ApplyConstraints(Rigidbody* rb);
    void RefilterContacts(Rigidbody* rb);  // its contacts and pairs are filtered again
    int NewCollisionGroup() { return ++lastCollisionGroup_; }
    void Teleport(Rigidbody* rb);    // body := object's pose
    void MarkSynced(Rigidbody* rb);  // the object's transform as it is now counts as the body's

    static Collider* ColliderOf(const b2Fixture* f) {
        return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }
    // The body's component (nullptr for the world's ground and a static collider's own body).
    static Rigidbody* RigidbodyOf(const b2Body* b) {
        return reinterpret_cast<Rigidbody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
    }
    // A fixture's ray cast and point test, on the collider's own shape where the simulation
    // collides other pieces (Collider::GetSimulationPieces: a capsule's round ends).
    static bool RayCastFixture(const b2Fixture* f, b2RayCastOutput* out, const b2RayCastInput& in,
                               int child);
    static bool TestPoint(const b2Fixture* f, const b2Vec2& worldPoint);
    // The shapes a fixture's collider shows queries and the mass, in its body's frame, when the
    // simulation collides other pieces; nullptr when they are its fixtures'.
    static const std::vector<const b2Shape*>* QueryShapesOf(const b2Fixture* f);
    // Where a collider's shapes were placed on its body when they were last built.
    static const Mat2D& BuiltRelative(const Collider* c);
    // The order in which colliders were registered (queries and contacts sort by it).
    static uint32_t SerialOf(const Collider* c);
    // The world pose a body takes from its object: position and the angle of the x axis.
    static void PoseOf(const GameObject* o, b2Vec2& position, float& angle);

    // b2ContactListener / b2ContactFilter
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    // This world's collision matrix: a copy of the content's (Layers) taken when the world is
    // made and again whenever that table changes; IgnoreLayerCollision changes this copy only.
    bool LayersCollide(int a, int b) const;
    void SetLayersCollide(int a, int b, bool collide);

  private:
    // FastBodyGuard::Surroundings
    void StillShapesNear(const b2Body* body, const b2AABB& box,
                         std::vector<b2Fixture*>& out) override;
    bool Meet(b2Fixture* a, b2Fixture* b) override;
    // The content's matrix, row by row.
    static void CopyLayerMatrix(uint32_t (&masks)[Layers::kCount]);
    // Both bodies are of one collision group (Rigidbody::SetCollisionGroup).
    static bool SameCollisionGroup(const b2Body* a, const b2Body* b);
    // A collider's placement on the body that moves it: from the frame's rigid pose (see PoseOf)
    // to the object's world matrix.
    static Mat2D PlacementOn(const GameObject* frame, const GameObject* o);
    // Moved by the simulation (dynamic, or kinematic with a velocity), not by its object.
    static bool Simulated(const Rigidbody* rb);
    // Code set the object's own transform (or its parent) since the body last matched it.
    static bool MovedByCode(const Rigidbody* rb);
    void CreateBody(Rigidbody* rb);
    void DestroyBody(Rigidbody* rb);
    // Builds the fixtures of a collider; false when its body is not there yet (try again later).
    bool BuildCollider(Collider* c);
    // Gives the fixtures of a built collider the shape its placement on the body (`relative`)
    // gives it, in place; false when the pieces no longer match the fixtures one to one.
    bool Reshape(Collider* c, const Mat2D& relative);
    void DestroyFixtures(Collider* c);
    Rigidbody* FindAttached(const Collider* c, bool& wait) const;
    bool TryCreateJoint(Joint* j);
    void DestroyJoint(Joint* j);
    void DestroyJointsOf(b2Body* body);
    void WakeAround(b2Body* body);
    void SyncBodies(float dt);
    void SyncColliders();
    // A built collider whose object moved: its shapes take their new placement on the body, and a
    // static one of its own goes where its object is; false when it must be built again.
    bool FollowObject(Collider* c);
    void SyncJoints();
    void WriteBack();
    void OverlapPass();
    // An animated body that no simulated body able to meet it has come near for a while leaves
    // Box2D's broad phase: a crowd of walking limbs would otherwise pair with every limb around
    // it at every step, for contacts that can never be made (animated and still bodies do not
    // collide with each other). Its fixtures wait in parked_ for queries and the overlap
    // pass, and it comes back before anything that could touch it gets near.
    void UpdateParking(float dt);
    bool Parkable(const Rigidbody* rb) const;
    void Park(Rigidbody* rb);
    void Unpark(Rigidbody* rb, bool enable = true);
    void UnparkJointed(b2Body* body);
    static int ParkedLayerOf(const b2Fixture* f);  // the layer its collider was built on
    // A parked body moved or changed shape: its boxes are placed again before the next query.
    void MarkParkedMoved(Rigidbody* rb);
    void PlaceParked(Rigidbody* rb);
    // The next placing of a parked body's proxies works their boxes out again (its shapes changed).
    void ForgetParkedBoxes(Rigidbody* rb);
    void PlaceDirtyParked();
    void CompactLists();
    // The layer index: colliders with fixtures, filed by the layer they were built on; those on
    // static bodies are listed, the others counted. A query of layers that hold static colliders
    // only (the lanes' ground) looks at these lists instead of walking the whole tree.
    void Index(Collider* c);
    void Unindex(Collider* c);
    void IndexBody(b2Body* body);
    bool StaticOnly(uint32_t layers) const;
    // The same over the kept lists of static colliders of `layers` (see Index): each fixture
    // with a child's box over `box`, once.
    template <class Report>
    bool QueryStatic(const b2AABB& box, uint32_t layers, Report& report) const;

    b2World world_;
    FastBodyGuard fastGuard_;
    ParkedBodies parked_{&ParkedLayerOf};
    std::vector<Rigidbody*> parkedDirty_;
    int64_t stepCount_ = 0;
    b2Body* ground_ = nullptr;
    ContactTracker contacts_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    size_t holes_ = 0;
    std::vector<Rigidbody*> pendingBodies_;
    std::vector<Collider*> pendingColliders_;
    std::vector<Joint*> pendingJoints_;
    std::vector<Rigidbody*> massDirty_;
    std::vector<Collider*> staticOn_[Layers::kCount];
    int movingOn_[Layers::kCount] = {};
    // GameObject::LayerEntries when every built layer last matched its object's layer.
    uint64_t layerEntriesSeen_[Layers::kCount] = {};
    bool layersSeen_ = false;
    std::vector<std::vector<Rigidbody*>> movedByDepth_;  // WriteBack's lists, kept for reuse
    std::vector<Collider*> triggers_;                    // trigger colliders on non-dynamic bodies
    bool triggersDirty_ = true;
    uint64_t rbRevision_ = 1;
    uint64_t layersRevision_ = 0;
    uint32_t layerMasks_[Layers::kCount] = {};
    uint32_t nextSerial_ = 1;
    float lastDt_ = 0.02f;
    int lastCollisionGroup_ = 0;
    bool flushing_ = false;
};

}  // namespace engine
