// The two-way pose sync of the step: objects' poses, shapes and layers into Box2D before it
// steps, the simulated bodies' poses back to their objects after, and the layer's own pass for the
// trigger pairs Box2D never makes.
#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
// A kinematic body further than this from its object's pose jumps there instead of moving
// (a fresh placement, not an animation).
constexpr float kTeleportDistance = 2.0f;
constexpr float kTeleportAngle = 150.0f * kDeg2Rad;
constexpr float kPoseEpsilon = 1e-6f;
float WrapAngle(float a) {
    // remainder gives a itself over [-pi, pi] (half of 2 pi rounds to a quotient of 0, the even
    // one); the turns of a step are there, and the call is not cheap.
    if (std::abs(a) <= kPi) return a;
    return std::remainder(a, 2.0f * kPi);
}

// Whether a collider's placement on its body (x: now, y: as its shapes were built; both from
// the body's frame to the collider's) still matches the built shapes. A limb under a parent of
// uneven scale is sheared and stretched a little differently at every angle it turns to, so a
// tight bound would rebuild every shape of a moving ragdoll every step; small changes of that
// kind are kept (at most 1.5 % of the shape's scale, checked against the pose the shapes were
// built in, so drift still adds up), while a new scale, a mirror or a move on the body rebuilds.
// The offset allows for the rounding the world position brings into it.
bool Near(const Mat2D& x, const Mat2D& y, float worldReach) {
    auto close = [](float p, float q, float tolerance) { return std::abs(p - q) <= tolerance; };
    const float size =
        std::max({std::abs(y.a) + std::abs(y.b), std::abs(y.c) + std::abs(y.d), 1e-3f});
    const float linear = 0.015f * size;
    const float offset = 1e-4f + 4e-6f * worldReach;
    return close(x.a, y.a, linear) && close(x.b, y.b, linear) && close(x.c, y.c, linear) &&
           close(x.d, y.d, linear) && close(x.tx, y.tx, offset) && close(x.ty, y.ty, offset);
}

// Whether the axes of w (its columns) have, to far within Near's tolerance, the lengths and the
// angle between them of `built`'s. A collider on its own body's object is placed on the body by
// its world matrix turned so that the x axis lies along the body's: a placement fixed by the axes'
// lengths, their angle and the sign of the determinant, never by where the object is or how it
// is turned. A turn under a parent of uneven scale changes that angle (shear) or the lengths,
// a new scale the lengths and a mirror the sign, and all of those go on to Near. The test takes
// the squared lengths, the dot product and the determinant, which turning leaves alone.
bool SameAxes(const Mat2D& w, const Mat2D& built) {
    const float xx = built.a * built.a + built.b * built.b;
    const float yy = built.c * built.c + built.d * built.d;
    const float scale = xx + yy;
    // An x axis short next to the y axis makes the turned axes sensitive: left to Near.
    if (!(xx >= 1e-2f * scale) || !(scale > 1e-12f)) return false;
    // Rounding only: a hundredth of what Near allows, and less.
    const float tolerance = 1e-6f * scale;
    auto close = [tolerance](float p, float q) { return std::abs(p - q) <= tolerance; };
    return close(w.a * w.a + w.b * w.b, xx) && close(w.c * w.c + w.d * w.d, yy) &&
           close(w.a * w.c + w.b * w.d, built.a * built.c + built.b * built.d) &&
           close(w.a * w.d - w.b * w.c, built.a * built.d - built.b * built.c);
}

int Depth(const GameObject* o) {
    int d = 0;
    for (const GameObject* p = o->parent(); p; p = p->parent()) ++d;
    return d;
}
}  // namespace

// ---------------------------------------------------------------- the step

void PhysicsWorld::SyncBodies(float dt) {
    float inv = dt > 0 ? 1.0f / dt : 0.0f;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* rb = bodies_[i];
        if (!rb || !rb->body_) continue;
        b2Body* b = rb->body_;
        const GameObject* o = rb->gameObject();
        BodyType type = rb->bodyType_;
        // Moved by a velocity or by MovePosition: simulated again, so back in the world.
        if (rb->parked_ && (Simulated(rb) || rb->moveQueued_ || rb->moveRotQueued_)) Unpark(rb);
        if (Simulated(rb)) {
            // Code that set the object's own transform moves the body there. A parent that
            // moves does not: the body keeps its place in the world (a dangling limb swings).
            if (MovedByCode(rb)) Teleport(rb);
        } else {
            uint64_t stamp = o->transformStamp();
            bool moved = false;
            if (stamp != rb->syncStamp_) {
                rb->syncStamp_ = stamp;
                b2Vec2 p;
                float a;
                PoseOf(o, p, a);
                b2Vec2 dp = p - b->GetPosition();
                float da = WrapAngle(a - b->GetAngle());
                if (dp.LengthSquared() > kPoseEpsilon * kPoseEpsilon ||
                    std::abs(da) > kPoseEpsilon) {
                    if (type == BodyType::Static) {
                        b->SetTransform(p, a);
                        WakeAround(b);
                    } else if (dp.Length() > kTeleportDistance || std::abs(da) > kTeleportAngle) {
                        b->SetTransform(p, a);
                        b->SetLinearVelocity(b2Vec2_zero);
                        b->SetAngularVelocity(0);
                        b->SetAwake(true);
                    } else {
                        // Reach the object's pose by the end of the step: what it pushes on the way
                        // feels the motion.
                        b->SetLinearVelocity(inv * dp);
                        b->SetAngularVelocity(inv * da);
                        rb->following_ = true;
                        moved = true;
                        // A parked body is not stepped: it takes the pose at once, keeping the
                        // velocity it would move with.
                        if (rb->parked_) b->SetTransform(p, a);
                    }
                    MarkParkedMoved(rb);
                }
            }
            if (!moved && rb->following_) {
                rb->following_ = false;
                b->SetLinearVelocity(b2Vec2_zero);
                b->SetAngularVelocity(0);
            }
        }
        if ((rb->moveQueued_ || rb->moveRotQueued_) && type != BodyType::Static) {
            rb->velocityBeforeMove_ = FromB2(b->GetLinearVelocity());
            rb->angularBeforeMove_ = b->GetAngularVelocity();
            b2Vec2 v = b->GetLinearVelocity();
            float w = b->GetAngularVelocity();
            if (rb->moveQueued_) v = inv * (ToB2(rb->moveTarget_) - b->GetPosition());
            if (rb->moveRotQueued_)
                w = inv * WrapAngle(rb->moveRotTarget_ * kDeg2Rad - b->GetAngle());
            b->SetLinearVelocity(v);
            b->SetAngularVelocity(w);
            rb->moveQueued_ = rb->moveRotQueued_ = false;
            rb->moving_ = true;
            rb->following_ = false;
        }
    }
}

void PhysicsWorld::SyncColliders() {
    for (size_t i = 0; i < colliders_.size(); ++i) {
        Collider* c = colliders_[i];
        if (!c || c->pending_) continue;
        const GameObject* o = c->gameObject();
        bool rebuild = false;
        // A body added or removed above it may take the collider over.
        if (!c->onOwnBody_ && c->rbRevision_ != rbRevision_) {
            c->rbRevision_ = rbRevision_;
            bool wait = false;
            Rigidbody* want = FindAttached(c, wait);
            if (wait || want != c->attached_) rebuild = true;
        }
        if (!rebuild && (c->isTrigger != c->builtTrigger_ || c->density != c->builtDensity_ ||
                         c->friction != c->builtFriction_ || c->bounciness != c->builtBounciness_ ||
                         c->ShapeHash() != c->builtHash_))
            rebuild = true;
        if (!rebuild && o->transformStamp() != c->seenStamp_) {
            c->seenStamp_ = o->transformStamp();
            rebuild = !FollowObject(c);
        }
        if (rebuild) {
            DestroyFixtures(c);
            if (!BuildCollider(c)) {
                c->pending_ = true;
                pendingColliders_.push_back(c);
            }
            continue;
        }
        int layer = o->layer();
        if (layer != c->builtLayer_) {
            if (c->attached_) Unpark(c->attached_);  // filed under its old layer
            c->builtLayer_ = layer;
            Index(c);
            for (b2Fixture* f : c->fixtures_) f->Refilter();
        }
    }
    // Every built collider's layer is its object's now.
    for (int layer = 0; layer < Layers::kCount; ++layer)
        layerEntriesSeen_[layer] = GameObject::LayerEntries(layer);
    layersSeen_ = true;
}

bool PhysicsWorld::FollowObject(Collider* c) {
    const GameObject* o = c->gameObject();
    const Mat2D& world = o->worldMatrix();
    // Every moving limb comes by here each step, written back or animated. On its own body it
    // keeps its placement while its axes keep their lengths and angle (the test is far tighter
    // than Near's, so Near would pass it too).
    if (c->onOwnBody_ && SameAxes(world, c->builtRelative_)) return true;
    const GameObject* frame = c->attached_ ? c->attached_->gameObject() : o;
    Mat2D relative = PlacementOn(frame, o);
    // Scaled, mirrored or moved on its body: the same pieces take the new placement in place
    // (contacts and proxies stay); a shape that now breaks into other pieces is built again.
    if (!Near(relative, c->builtRelative_, std::abs(world.tx) + std::abs(world.ty)) &&
        !Reshape(c, relative))
        return false;
    if (!c->ownsBody_) return true;
    // A static collider of its own follows its object.
    b2Vec2 p;
    float a;
    PoseOf(o, p, a);
    b2Body* b = c->body_;
    if ((p - b->GetPosition()).LengthSquared() > kPoseEpsilon * kPoseEpsilon ||
        std::abs(WrapAngle(a - b->GetAngle())) > kPoseEpsilon) {
        b->SetTransform(p, a);
        WakeAround(b);
    }
    return true;
}

void PhysicsWorld::SyncIn(float dt) {
    Flush();
    if (Layers::revision() != layersRevision_) {
        layersRevision_ = Layers::revision();
        CopyLayerMatrix(layerMasks_);
        for (Collider* c : colliders_)
            if (c)
                for (b2Fixture* f : c->fixtures_) f->Refilter();
    }
    UpdateParking(dt);
    SyncBodies(dt);
    SyncColliders();
    Flush();
    SyncJoints();
    PlaceDirtyParked();
}

void PhysicsWorld::WriteBack() {
    // Parents before children, so a child's pose is set under its parent's new one: the moved
    // bodies go by depth, in list order within a depth (the lists are kept from step to step).
    size_t depths = 0;
    for (Rigidbody* rb : bodies_) {
        if (!rb || !rb->body_) continue;
        // Awake bodies moved; a sleeping one is written again when a parent carried its object off.
        if ((Simulated(rb) &&
             (rb->body_->IsAwake() || rb->gameObject()->transformStamp() != rb->syncStamp_)) ||
            rb->moving_) {
            const size_t depth = static_cast<size_t>(Depth(rb->gameObject()));
            if (depth >= movedByDepth_.size()) movedByDepth_.resize(depth + 1);
            movedByDepth_[depth].push_back(rb);
            depths = std::max(depths, depth + 1);
        }
    }
    for (size_t depth = 0; depth < depths; ++depth) {
        for (Rigidbody* rb : movedByDepth_[depth]) {
            b2Body* b = rb->body_;
            GameObject* o = rb->gameObject();
            o->SetPosition(FromB2(b->GetPosition()));
            o->SetRotation(b->GetAngle() * kRad2Deg);
            MarkSynced(rb);
            if (rb->moving_) {
                rb->moving_ = false;
                bool keep = rb->bodyType_ == BodyType::Dynamic || rb->velocityDriven_;
                b->SetLinearVelocity(keep ? ToB2(rb->velocityBeforeMove_) : b2Vec2_zero);
                b->SetAngularVelocity(keep ? rb->angularBeforeMove_ : 0.0f);
            }
        }
        movedByDepth_[depth].clear();
    }
}

void PhysicsWorld::OverlapPass() {
    if (triggersDirty_) {
        triggers_.clear();
        for (Collider* c : colliders_)
            if (c && c->body_ && c->builtTrigger_ && c->body_->GetType() != b2_dynamicBody &&
                !c->fixtures_.empty())
                triggers_.push_back(c);
        triggersDirty_ = false;
    }
    std::vector<std::pair<Collider*, Collider*>> found;
    // Box2D pairs nothing that lacks a dynamic body; this pass finds the non-dynamic pairs in
    // which a trigger takes part (animated limbs against kicks, swings and tool triggers).
    struct Finder final : b2QueryCallback {
        const PhysicsWorld* physics = nullptr;
        Collider* trigger = nullptr;
        const b2Fixture* fixture = nullptr;
        int child = 0;
        std::vector<std::pair<Collider*, Collider*>>* out = nullptr;
        bool ReportFixture(b2Fixture* g) override {
            const b2Body* a = fixture->GetBody();
            const b2Body* b = g->GetBody();
            if (a == b || b->GetType() == b2_dynamicBody) return true;
            Collider* other = PhysicsWorld::ColliderOf(g);
            if (!other || other == trigger) return true;
            if (!physics->LayersCollide(trigger->builtLayer_, other->builtLayer_)) return true;
            if (SameCollisionGroup(a, b)) return true;
            for (const b2JointEdge* e = b->GetJointList(); e; e = e->next)
                if (e->other == a && !e->joint->GetCollideConnected()) return true;
            const b2Shape* sa = fixture->GetShape();
            const b2Shape* sb = g->GetShape();
            for (int k = 0; k < sb->GetChildCount(); ++k)
                if (b2TestOverlap(sa, child, sb, k, a->GetTransform(), b->GetTransform())) {
                    out->emplace_back(trigger, other);
                    break;
                }
            return true;
        }
    } finder;
    finder.out = &found;
    finder.physics = this;
    for (Collider* c : triggers_) {
        finder.trigger = c;
        for (b2Fixture* f : c->fixtures_) {
            finder.fixture = f;
            const b2Shape* s = f->GetShape();
            for (int i = 0; i < s->GetChildCount(); ++i) {
                finder.child = i;
                b2AABB box;
                s->ComputeAABB(&box, f->GetBody()->GetTransform(), i);
                QueryAABB(&finder, box);
            }
        }
    }
    contacts_.SetOverlaps(found);
}

}  // namespace engine
