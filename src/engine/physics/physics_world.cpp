#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/worker_pool.h"

namespace engine {

namespace {
// The content's matrix, row by row.
void CopyLayerMatrix(uint32_t (&masks)[Layers::kCount]) {
    for (int a = 0; a < Layers::kCount; ++a) {
        masks[a] = 0;
        for (int b = 0; b < Layers::kCount; ++b)
            if (Layers::Collides(a, b)) masks[a] |= 1u << b;
    }
}

// The body's component (nullptr for the world's ground and a static collider's own body).
Rigidbody* RigidbodyOf(const b2Body* b) {
    return reinterpret_cast<Rigidbody*>(const_cast<b2Body*>(b)->GetUserData().pointer);
}

bool SameCollisionGroup(const b2Body* a, const b2Body* b) {
    const Rigidbody* ra = RigidbodyOf(a);
    const Rigidbody* rb = RigidbodyOf(b);
    return ra && rb && ra->collisionGroup() != 0 && ra->collisionGroup() == rb->collisionGroup();
}

// The threads every world's step shares (see PhysicsSystem::SetWorkerThreads), made at the
// first step that can use them.
class PoolRunner final : public b2TaskRunner {
  public:
    explicit PoolRunner(int threads) : pool_(threads) {}
    int32 GetConcurrency() const override { return pool_.concurrency(); }
    void Run(int32 count, void (*work)(int32 index, void* context), void* context) override {
        pool_.Run(count, work, context);
    }

  private:
    WorkerPool pool_;
};

int g_workerThreads = -1;
std::unique_ptr<PoolRunner> g_runner;

// The most helper threads the step starts unless told otherwise (--physics-threads). None: on the
// playground at 100 zombies a wave three threads gained 7 % in wall time for 2.4 times the CPU
// time, and on a campaign day nothing (the islands of a lane share its ground and are solved in
// one piece), so threads would cost a phone's battery for no frame it shows sooner.
constexpr int kDefaultThreads = 0;

PoolRunner* SharedRunner() {
    const int threads = PhysicsWorld::WorkerThreads();
    if (threads == 0) return nullptr;
    if (!g_runner || g_runner->GetConcurrency() != threads + 1)
        g_runner = std::make_unique<PoolRunner>(threads);
    return g_runner.get();
}

// A kinematic body further than this from its object's pose jumps there instead of moving
// (a fresh placement, not an animation).
constexpr float kTeleportDistance = 2.0f;
constexpr float kTeleportAngle = 150.0f * kDeg2Rad;
constexpr float kPoseEpsilon = 1e-6f;
// A parked body comes back when a simulated body that could meet it is this near (metres, besides
// what that body travels in two steps), and is parked again after this many steps with nothing
// near; the reach is far beyond what an animation moves a limb in one step.
constexpr float kParkReach = 0.5f;
constexpr int64_t kParkAfter = 25;

b2BodyType ToB2Type(BodyType t) {
    switch (t) {
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}

float WrapAngle(float a) {
    // remainder gives a itself over [-pi, pi] (half of 2 pi rounds to a quotient of 0, the even
    // one); the turns of a step are there, and the call is not cheap.
    if (std::abs(a) <= kPi) return a;
    return std::remainder(a, 2.0f * kPi);
}

// The rigid frame (position, x-axis direction) a body takes from an object.
Mat2D RigidFrame(const GameObject* o) {
    const Mat2D& w = o->worldMatrix();
    Vec2 x = w.XAxis().Normalized();
    if (x.SqrLength() == 0) x = {1, 0};
    Mat2D f;
    f.a = x.x;
    f.b = x.y;
    f.c = -x.y;
    f.d = x.x;
    f.tx = w.tx;
    f.ty = w.ty;
    return f;
}

Mat2D InverseRigid(const Mat2D& f) {
    Mat2D inv;
    inv.a = f.a;
    inv.b = f.c;
    inv.c = f.b;
    inv.d = f.d;
    inv.tx = -(f.a * f.tx + f.b * f.ty);
    inv.ty = -(f.c * f.tx + f.d * f.ty);
    return inv;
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

// How far a shape's corners (a circle's centre) lie from its body's origin at most, its skin
// left out.
float Reach(const b2Shape& shape, int child) {
    float r2 = 0;
    switch (shape.GetType()) {
        case b2Shape::e_circle:
            r2 = static_cast<const b2CircleShape&>(shape).m_p.LengthSquared();
            break;
        case b2Shape::e_polygon: {
            const auto& polygon = static_cast<const b2PolygonShape&>(shape);
            for (int i = 0; i < polygon.m_count; ++i)
                r2 = std::max(r2, polygon.m_vertices[i].LengthSquared());
            break;
        }
        case b2Shape::e_edge: {
            const auto& edge = static_cast<const b2EdgeShape&>(shape);
            r2 = std::max(edge.m_vertex1.LengthSquared(), edge.m_vertex2.LengthSquared());
            break;
        }
        case b2Shape::e_chain: {
            b2EdgeShape edge;
            static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
            r2 = std::max(edge.m_vertex1.LengthSquared(), edge.m_vertex2.LengthSquared());
            break;
        }
        default:
            return -1;
    }
    return std::sqrt(r2);
}

// Whether b2DynamicTree::MoveProxy, given the proxy's box at the body's transform xf, would
// leave the tree as it is, known without working the box out: no corner moved further than
// the body's shift plus the reach times the chord of its turn since the box was last worked out,
// so the new box lies within that much of the old one. The tree keeps its box when that box
// holds the new one and is not too large for it (more than four margins beyond it, the
// forecast of the travel aside); both are checked for every box within that distance, with room
// for the rounding of the tree's own sums.
// box: the box at transform `at`; fat: the tree's; reach: see Reach.
bool TreeKeeps(const b2AABB& box, const b2AABB& fat, const b2Transform& at, float reach,
               const b2Transform& xf, b2Vec2 travel) {
    const b2Vec2 turn(xf.q.c - at.q.c, xf.q.s - at.q.s);
    const float extent = std::max({std::abs(box.lowerBound.x), std::abs(box.lowerBound.y),
                                   std::abs(box.upperBound.x), std::abs(box.upperBound.y)});
    const float shift = (xf.p - at.p).Length() + reach * turn.Length() + 1e-5f * (1.0f + extent);
    const float margin = 5.0f * b2_aabbExtension;
    const b2Vec2 d = b2_aabbMultiplier * travel;
    return fat.lowerBound.x <= box.lowerBound.x - shift &&
           fat.lowerBound.y <= box.lowerBound.y - shift &&
           box.upperBound.x + shift <= fat.upperBound.x &&
           box.upperBound.y + shift <= fat.upperBound.y &&
           box.lowerBound.x + shift - margin + std::min(d.x, 0.0f) <= fat.lowerBound.x &&
           box.lowerBound.y + shift - margin + std::min(d.y, 0.0f) <= fat.lowerBound.y &&
           fat.upperBound.x <= box.upperBound.x - shift + margin + std::max(d.x, 0.0f) &&
           fat.upperBound.y <= box.upperBound.y - shift + margin + std::max(d.y, 0.0f);
}

int Depth(const GameObject* o) {
    int d = 0;
    for (const GameObject* p = o->parent(); p; p = p->parent()) ++d;
    return d;
}

// Points of a convex polygon with near-duplicates merged as Box2D would; true when Box2D can
// take them as a polygon of positive area.
bool UsablePolygon(const std::vector<Vec2>& in, b2Vec2* out, int& n) {
    n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (Vec2 p : in) {
        bool unique = true;
        for (int i = 0; i < n && unique; ++i)
            if ((Vec2(out[i].x, out[i].y) - p).SqrLength() < weld * weld) unique = false;
        if (unique && n < b2_maxPolygonVertices) out[n++] = ToB2(p);
    }
    if (n < 3) return false;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        const b2Vec2& a = out[i];
        const b2Vec2& b = out[(i + 1) % n];
        area += a.x * b.y - a.y * b.x;
    }
    return std::abs(area) * 0.5f > 1e-6f;
}

// The Box2D shape of a piece, made in `room`; nullptr when the piece is too small or flat to
// collide.
const b2Shape* MakeShape(const ShapePiece& piece, BuiltShape& room) {
    if (piece.kind == ShapePiece::Kind::Circle && !piece.points.empty() &&
        piece.radius > b2_linearSlop * 0.5f) {
        room.circle.m_p = ToB2(piece.points[0]);
        room.circle.m_radius = piece.radius;
        return &room.circle;
    }
    if (piece.kind == ShapePiece::Kind::Polygon) {
        b2Vec2 pts[b2_maxPolygonVertices];
        int n = 0;
        if (!UsablePolygon(piece.points, pts, n)) return nullptr;
        room.polygon.Set(pts, n);
        return &room.polygon;
    }
    if (piece.kind == ShapePiece::Kind::Segment && piece.points.size() == 2 &&
        (piece.points[1] - piece.points[0]).SqrLength() > b2_linearSlop * b2_linearSlop) {
        room.edge.SetTwoSided(ToB2(piece.points[0]), ToB2(piece.points[1]));
        return &room.edge;
    }
    return nullptr;
}

struct QueryList final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
};

// Its own scale faces it the other way (one axis reversed).
bool Mirrored(const GameObject* o) {
    const Vec3 s = o->localScale();
    return (s.x < 0) != (s.y < 0);
}
}  // namespace

// ---------------------------------------------------------------- life

PhysicsWorld::PhysicsWorld(World&) : world_(b2Vec2(0.0f, -9.81f)) {
    CopyLayerMatrix(layerMasks_);
    world_.SetContactListener(this);
    world_.SetContactFilter(this);
    b2BodyDef d;
    ground_ = world_.CreateBody(&d);
}

PhysicsWorld::~PhysicsWorld() {
    // Components that outlive the simulation forget it; Box2D frees its own objects.
    for (Rigidbody* rb : bodies_)
        if (rb) {
            rb->physics_ = nullptr;
            rb->body_ = nullptr;
            rb->constraint_ = nullptr;
            rb->pending_ = false;
            rb->parked_ = false;
            rb->parkedDirty_ = false;
            rb->parkedProxies_.clear();
        }
    for (Collider* c : colliders_)
        if (c) {
            c->physics_ = nullptr;
            c->body_ = nullptr;
            c->ownsBody_ = false;
            c->onOwnBody_ = false;
            c->attached_ = nullptr;
            c->fixtures_.clear();
            c->pairKeys_.clear();
            c->pending_ = false;
            c->indexLayer_ = -1;
            c->indexSlot_ = -1;
        }
    for (Joint* j : joints_)
        if (j) {
            j->physics_ = nullptr;
            j->joint_ = nullptr;
        }
    world_.SetContactListener(nullptr);
}

PhysicsWorld* PhysicsWorld::Of(const Component* c) {
    if (!c || !c->gameObject()) return nullptr;
    auto* s = c->gameObject()->world().GetSystem<PhysicsSystem>();
    return s ? &s->impl() : nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    World* w = World::Current();
    auto* s = w ? w->GetSystem<PhysicsSystem>() : nullptr;
    return s ? &s->impl() : nullptr;
}

uint32_t PhysicsWorld::SerialOf(const Collider* c) {
    return c->serial_;
}

void PhysicsWorld::PoseOf(const GameObject* o, b2Vec2& position, float& angle) {
    const Mat2D& m = o->worldMatrix();
    position.Set(m.tx, m.ty);
    angle = (m.a == 0 && m.b == 0) ? 0.0f : std::atan2(m.b, m.a);
}

const Mat2D& PhysicsWorld::BuiltRelative(const Collider* c) {
    return c->builtRelative_;
}

void QueryShapeCacheDelete::operator()(QueryShapeCache* cache) const {
    delete cache;
}

const std::vector<const b2Shape*>* PhysicsWorld::QueryShapesOf(const b2Fixture* f) {
    Collider* c = ColliderOf(f);
    if (!c || !c->HasSimulationPieces()) return nullptr;
    // Made again only when the placement or the shape's fields changed: a ray over a crowd
    // tests many limbs, and making a polygon is the dear part of the test.
    auto& cache = c->queryShapes_;
    const uint64_t hash = c->ShapeHash();
    if (cache && cache->hash == hash &&
        std::memcmp(&cache->relative, &c->builtRelative_, sizeof(Mat2D)) == 0)
        return &cache->shapes;
    if (!cache) cache.reset(new QueryShapeCache);
    std::vector<ShapePiece> pieces;
    c->GetPieces(c->builtRelative_, pieces);
    cache->rooms.resize(pieces.size());
    cache->shapes.clear();
    for (size_t i = 0; i < pieces.size(); ++i)
        if (const b2Shape* made = MakeShape(pieces[i], cache->rooms[i]))
            cache->shapes.push_back(made);
    cache->relative = c->builtRelative_;
    cache->hash = hash;
    return &cache->shapes;
}

bool PhysicsWorld::RayCastFixture(const b2Fixture* f, b2RayCastOutput* out,
                                  const b2RayCastInput& in, int child) {
    const std::vector<const b2Shape*>* shapes = QueryShapesOf(f);
    if (!shapes) return f->RayCast(out, in, child);
    // The nearest of its pieces' hits.
    const b2Transform& xf = f->GetBody()->GetTransform();
    bool hit = false;
    for (const b2Shape* s : *shapes)
        for (int i = 0; i < s->GetChildCount(); ++i) {
            b2RayCastOutput o;
            if (s->RayCast(&o, in, xf, i) && (!hit || o.fraction < out->fraction)) {
                *out = o;
                hit = true;
            }
        }
    return hit;
}

bool PhysicsWorld::TestPoint(const b2Fixture* f, const b2Vec2& worldPoint) {
    const std::vector<const b2Shape*>* shapes = QueryShapesOf(f);
    if (!shapes) return f->TestPoint(worldPoint);
    const b2Transform& xf = f->GetBody()->GetTransform();
    for (const b2Shape* s : *shapes)
        if (s->TestPoint(xf, worldPoint)) return true;
    return false;
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::Add(Rigidbody* rb) {
    if (rb->physics_) return;
    rb->physics_ = this;
    rb->listIndex_ = static_cast<uint32_t>(bodies_.size());
    bodies_.push_back(rb);
    rb->pending_ = true;
    pendingBodies_.push_back(rb);
}

void PhysicsWorld::Remove(Rigidbody* rb) {
    if (rb->physics_ != this) return;
    if (rb->pending_)
        pendingBodies_.erase(std::remove(pendingBodies_.begin(), pendingBodies_.end(), rb),
                             pendingBodies_.end());
    DestroyBody(rb);
    massDirty_.erase(std::remove(massDirty_.begin(), massDirty_.end(), rb), massDirty_.end());
    rb->massDirty_ = false;
    bodies_[rb->listIndex_] = nullptr;
    ++holes_;
    rb->physics_ = nullptr;
    rb->pending_ = false;
}

void PhysicsWorld::Add(Collider* c) {
    if (c->physics_) return;
    c->physics_ = this;
    c->serial_ = nextSerial_++;
    c->listIndex_ = static_cast<uint32_t>(colliders_.size());
    colliders_.push_back(c);
    c->pending_ = true;
    pendingColliders_.push_back(c);
}

void PhysicsWorld::Remove(Collider* c, bool notify) {
    if (c->physics_ != this) return;
    if (c->pending_)
        pendingColliders_.erase(std::remove(pendingColliders_.begin(), pendingColliders_.end(), c),
                                pendingColliders_.end());
    DestroyFixtures(c);
    colliders_[c->listIndex_] = nullptr;
    ++holes_;
    triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), c), triggers_.end());
    c->physics_ = nullptr;
    c->pending_ = false;
    // The exits go out now, while both sides still exist; the hooks may even re-enable c.
    contacts_.RemoveCollider(c, notify);
    if (!c->physics_) c->serial_ = 0;
}

void PhysicsWorld::Add(Joint* j) {
    if (j->physics_) return;
    j->physics_ = this;
    j->listIndex_ = static_cast<uint32_t>(joints_.size());
    joints_.push_back(j);
    pendingJoints_.push_back(j);
}

void PhysicsWorld::Remove(Joint* j) {
    if (j->physics_ != this) return;
    pendingJoints_.erase(std::remove(pendingJoints_.begin(), pendingJoints_.end(), j),
                         pendingJoints_.end());
    DestroyJoint(j);
    joints_[j->listIndex_] = nullptr;
    ++holes_;
    j->physics_ = nullptr;
}

void PhysicsWorld::CompactLists() {
    if (holes_ < 64 || holes_ * 2 < bodies_.size() + colliders_.size() + joints_.size()) return;
    auto compact = [](auto& list) {
        size_t n = 0;
        for (auto* e : list)
            if (e) {
                e->listIndex_ = static_cast<uint32_t>(n);
                list[n++] = e;
            }
        list.resize(n);
    };
    compact(bodies_);
    compact(colliders_);
    compact(joints_);
    holes_ = 0;
}

// ---------------------------------------------------------------- building

void PhysicsWorld::Flush() {
    if (flushing_) return;
    if (pendingBodies_.empty() && pendingColliders_.empty() && pendingJoints_.empty() &&
        massDirty_.empty())
        return;
    flushing_ = true;
    // Bodies first, so that the colliders and joints made next find them.
    auto bodies = std::move(pendingBodies_);
    pendingBodies_.clear();
    for (Rigidbody* rb : bodies) {
        rb->pending_ = false;
        CreateBody(rb);
    }
    auto colliders = std::move(pendingColliders_);
    pendingColliders_.clear();
    for (Collider* c : colliders) {
        if (!c->pending_) continue;
        if (BuildCollider(c))
            c->pending_ = false;
        else
            pendingColliders_.push_back(c);  // its body is on the way
    }
    auto dirty = std::move(massDirty_);
    massDirty_.clear();
    for (Rigidbody* rb : dirty)
        if (rb->massDirty_) {
            rb->massDirty_ = false;
            ApplyMass(rb);
        }
    auto joints = std::move(pendingJoints_);
    pendingJoints_.clear();
    for (Joint* j : joints) TryCreateJoint(j);  // the step retries those that cannot hold yet
    flushing_ = false;
}

void PhysicsWorld::CreateBody(Rigidbody* rb) {
    GameObject* o = rb->gameObject();
    b2BodyDef d;
    d.type = ToB2Type(rb->bodyType_);
    PoseOf(o, d.position, d.angle);
    if (rb->bodyType_ != BodyType::Static) {
        d.linearVelocity = ToB2(rb->velocity_);
        d.angularVelocity = rb->angularVelocity_ * kDeg2Rad;
    }
    d.linearDamping = std::max(0.0f, rb->drag_);
    d.angularDamping = std::max(0.0f, rb->angularDrag_);
    d.gravityScale = rb->gravityScale_;
    d.fixedRotation = rb->freezeRotation_;
    d.bullet = rb->continuous_;
    d.userData.pointer = reinterpret_cast<uintptr_t>(rb);
    rb->body_ = world_.CreateBody(&d);
    rb->velocityDriven_ = rb->bodyType_ == BodyType::Kinematic &&
                          (rb->velocity_.SqrLength() > 0 || rb->angularVelocity_ != 0);
    rb->following_ = false;
    MarkSynced(rb);
    ++rbRevision_;
    triggersDirty_ = true;
    if (!rb->massDirty_) {
        rb->massDirty_ = true;
        massDirty_.push_back(rb);
    }
    if (rb->freezeX_ || rb->freezeY_) ApplyConstraints(rb);
}

void PhysicsWorld::DestroyBody(Rigidbody* rb) {
    b2Body* b = rb->body_;
    if (!b) return;
    Unpark(rb, false);
    // Colliders whose fixtures live on it wait for a body again (the parent's, or their own).
    std::vector<Collider*> on;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        if (Collider* c = ColliderOf(f); c && std::find(on.begin(), on.end(), c) == on.end())
            on.push_back(c);
    for (Collider* c : on) {
        DestroyFixtures(c);
        if (c->physics_ == this && !c->pending_) {
            c->pending_ = true;
            pendingColliders_.push_back(c);
        }
    }
    DestroyJointsOf(b);
    world_.DestroyBody(b);
    rb->body_ = nullptr;
    rb->constraint_ = nullptr;
    massDirty_.erase(std::remove(massDirty_.begin(), massDirty_.end(), rb), massDirty_.end());
    rb->massDirty_ = false;
    ++rbRevision_;
    triggersDirty_ = true;
}

Rigidbody* PhysicsWorld::FindAttached(const Collider* c, bool& wait) const {
    wait = false;
    for (const GameObject* o = c->gameObject(); o; o = o->parent())
        for (Component* comp : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp)) {
                if (rb->body_) return rb;
                // Not simulated yet: it is being activated along with the collider.
                wait = true;
                return nullptr;
            }
    return nullptr;
}

bool PhysicsWorld::BuildCollider(Collider* c) {
    bool wait = false;
    Rigidbody* rb = FindAttached(c, wait);
    if (wait) return false;
    GameObject* o = c->gameObject();
    b2Body* body;
    const GameObject* frameObject;
    if (rb) {
        Unpark(rb);  // parked fixtures are placed when parking
        body = rb->body_;
        frameObject = rb->gameObject();
    } else {
        b2BodyDef d;
        d.type = b2_staticBody;
        PoseOf(o, d.position, d.angle);
        body = world_.CreateBody(&d);
        c->ownsBody_ = true;
        frameObject = o;
    }
    Mat2D relative = InverseRigid(RigidFrame(frameObject)) * o->worldMatrix();
    std::vector<ShapePiece> pieces;
    c->GetSimulationPieces(relative, pieces);
    b2FixtureDef fd;
    fd.density = c->isTrigger ? 0.0f : std::max(0.0f, c->density);  // triggers weigh nothing
    fd.friction = std::max(0.0f, c->friction);
    fd.restitution = std::max(0.0f, c->bounciness);
    fd.isSensor = c->isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    BuiltShape shape;
    for (const ShapePiece& piece : pieces)
        if ((fd.shape = MakeShape(piece, shape))) c->fixtures_.push_back(body->CreateFixture(&fd));
    c->body_ = body;
    c->attached_ = rb;
    c->onOwnBody_ = rb && rb->gameObject() == o;
    c->builtRelative_ = relative;
    c->builtHash_ = c->ShapeHash();
    c->builtTrigger_ = c->isTrigger;
    c->builtLayer_ = o->layer();
    c->builtDensity_ = c->density;
    c->builtFriction_ = c->friction;
    c->builtBounciness_ = c->bounciness;
    c->seenStamp_ = o->transformStamp();
    c->rbRevision_ = rbRevision_;
    triggersDirty_ = true;
    Index(c);
    if (rb) {
        if (!rb->massDirty_) {
            rb->massDirty_ = true;
            massDirty_.push_back(rb);
        }
        if (body->GetType() != b2_staticBody) body->SetAwake(true);
    } else {
        WakeAround(body);
    }
    return true;
}

bool PhysicsWorld::Reshape(Collider* c, const Mat2D& relative) {
    if (!c->body_) return false;
    std::vector<ShapePiece> pieces;
    c->GetSimulationPieces(relative, pieces);
    std::vector<BuiltShape> rooms(pieces.size());
    std::vector<const b2Shape*> shapes;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (const b2Shape* made = MakeShape(pieces[i], rooms[i])) shapes.push_back(made);
    if (shapes.size() != c->fixtures_.size()) return false;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i]->GetType() != c->fixtures_[i]->GetType()) return false;
    for (size_t i = 0; i < shapes.size(); ++i) {
        b2Shape* into = c->fixtures_[i]->GetShape();
        switch (into->GetType()) {
            case b2Shape::e_circle:
                *static_cast<b2CircleShape*>(into) = *static_cast<const b2CircleShape*>(shapes[i]);
                break;
            case b2Shape::e_polygon:
                *static_cast<b2PolygonShape*>(into) =
                    *static_cast<const b2PolygonShape*>(shapes[i]);
                break;
            case b2Shape::e_edge:
                *static_cast<b2EdgeShape*>(into) = *static_cast<const b2EdgeShape*>(shapes[i]);
                break;
            default:
                break;
        }
    }
    c->builtRelative_ = relative;
    // The broad phase learns the new extent now; the body stays where it is.
    b2Body* body = c->body_;
    body->SetTransform(body->GetPosition(), body->GetAngle());
    if (Rigidbody* rb = c->attached_; rb && !rb->massDirty_) {
        rb->massDirty_ = true;
        massDirty_.push_back(rb);
    }
    if (Rigidbody* rb = c->attached_; rb && rb->parked_) {
        ForgetParkedBoxes(rb);  // the shapes changed in place
        if (!rb->parkedDirty_) {
            rb->parkedDirty_ = true;
            parkedDirty_.push_back(rb);
        }
    }
    if (body->GetType() != b2_staticBody)
        body->SetAwake(true);
    else
        WakeAround(body);
    return true;
}

void PhysicsWorld::DestroyFixtures(Collider* c) {
    Unindex(c);
    if (!c->body_) return;
    bool own = c->ownsBody_;
    if (own) {
        world_.DestroyBody(c->body_);  // its fixtures and contacts go with it
    } else {
        if (c->attached_) Unpark(c->attached_);
        for (b2Fixture* f : c->fixtures_) c->body_->DestroyFixture(f);
        if (Rigidbody* rb = c->attached_; rb && rb->body_ == c->body_ && !rb->massDirty_) {
            rb->massDirty_ = true;
            massDirty_.push_back(rb);
        }
    }
    c->fixtures_.clear();
    c->body_ = nullptr;
    c->ownsBody_ = false;
    c->onOwnBody_ = false;
    c->attached_ = nullptr;
    triggersDirty_ = true;
}

void PhysicsWorld::ApplyMass(Rigidbody* rb) {
    b2Body* b = rb->body_;
    if (!b || b->GetType() != b2_dynamicBody) return;
    // The fixtures' mass as Box2D sums it; a collider the simulation collides as other pieces
    // weighs as its own shape.
    b2MassData md;
    md.mass = 0;
    md.center.SetZero();
    md.I = 0;
    auto add = [&md](const b2MassData& part) {
        md.mass += part.mass;
        md.center += part.mass * part.center;
        md.I += part.I;
    };
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        if (f->GetDensity() == 0) continue;
        const std::vector<const b2Shape*>* shapes = QueryShapesOf(f);
        if (!shapes) {
            b2MassData part;
            f->GetMassData(&part);
            add(part);
            continue;
        }
        const Collider* c = ColliderOf(f);
        if (c->fixtures_.empty() || c->fixtures_.front() != f) continue;  // counted once
        for (const b2Shape* s : *shapes) {
            b2MassData part;
            s->ComputeMass(&part, f->GetDensity());
            add(part);
        }
    }
    // The body weighs its own mass, spread as its shapes are; without a solid shape it does not
    // turn (as Box2D leaves such a body), its centre at its origin.
    const float mass = std::max(rb->mass_, 1e-4f);
    if (md.mass > 0) {
        md.center *= 1.0f / md.mass;
        md.I *= mass / md.mass;
    }
    md.mass = mass;
    b->SetMassData(&md);
}

void PhysicsWorld::ApplyType(Rigidbody* rb) {
    b2Body* b = rb->body_;
    if (!b) return;
    b2BodyType t = ToB2Type(rb->bodyType_);
    if (b->GetType() == t) return;
    Unpark(rb);
    // Parked bodies jointed to one that is simulated now are solved with it again.
    if (t == b2_dynamicBody) UnparkJointed(b);
    b->SetType(t);
    IndexBody(b);
    if (t == b2_kinematicBody) {
        // An animated body again: it follows its object from now on.
        b->SetLinearVelocity(b2Vec2_zero);
        b->SetAngularVelocity(0);
        rb->velocityDriven_ = false;
    }
    rb->following_ = false;
    if (t != b2_staticBody) b->SetAwake(true);
    MarkSynced(rb);
    ApplyMass(rb);
    triggersDirty_ = true;
}

void PhysicsWorld::RefilterContacts(Rigidbody* rb) {
    // Box2D keeps the contacts it has until they are filtered again; Refilter flags them (they
    // end, with their exits, at the next step) and lets the broad phase pair the body anew.
    if (b2Body* b = rb->body_)
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

void PhysicsWorld::ApplyConstraints(Rigidbody* rb) {
    b2Body* b = rb->body_;
    if (!b) return;
    Unpark(rb);
    if (rb->constraint_) {
        world_.DestroyJoint(rb->constraint_);
        rb->constraint_ = nullptr;
    }
    if (b->IsFixedRotation() != rb->freezeRotation_) {
        b->SetFixedRotation(rb->freezeRotation_);
        ApplyMass(rb);
    }
    if (!rb->freezeX_ && !rb->freezeY_) return;
    // Frozen axes are held by a joint to the world: a pin for both, a rail for one.
    if (rb->freezeX_ && rb->freezeY_) {
        b2RevoluteJointDef d;
        d.Initialize(ground_, b, b->GetWorldCenter());
        rb->constraint_ = world_.CreateJoint(&d);
    } else {
        b2WheelJointDef d;
        d.Initialize(ground_, b, b->GetWorldCenter(), rb->freezeX_ ? b2Vec2(0, 1) : b2Vec2(1, 0));
        d.stiffness = 0;
        d.damping = 0;
        rb->constraint_ = world_.CreateJoint(&d);
    }
}

bool PhysicsWorld::Simulated(const Rigidbody* rb) {
    return rb->bodyType_ == BodyType::Dynamic ||
           (rb->bodyType_ == BodyType::Kinematic && rb->velocityDriven_);
}

bool PhysicsWorld::MovedByCode(const Rigidbody* rb) {
    const GameObject* o = rb->gameObject();
    // A body faced the other way by its own scale takes the mirrored pose's angle (its x axis
    // turns round): written back with the old angle, the mirrored object would stand on its head.
    return o->localPosition().xy() != rb->syncLocalPos_ ||
           o->localRotation() != rb->syncLocalRot_ || o->parent() != rb->syncParent_ ||
           Mirrored(o) != rb->syncMirrored_;
}

void PhysicsWorld::MarkSynced(Rigidbody* rb) {
    const GameObject* o = rb->gameObject();
    rb->syncStamp_ = o->transformStamp();
    rb->syncLocalPos_ = o->localPosition().xy();
    rb->syncLocalRot_ = o->localRotation();
    rb->syncMirrored_ = Mirrored(o);
    rb->syncParent_ = o->parent();
}

void PhysicsWorld::Teleport(Rigidbody* rb) {
    b2Body* b = rb->body_;
    if (!b) return;
    b2Vec2 p;
    float a;
    PoseOf(rb->gameObject(), p, a);
    b->SetTransform(p, a);
    if (b->GetType() != b2_staticBody)
        b->SetAwake(true);
    else
        WakeAround(b);
    if (rb->constraint_) ApplyConstraints(rb);
    PlaceParked(rb);
    MarkSynced(rb);
}

void PhysicsWorld::WakeAround(b2Body* body) {
    QueryList q;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) QueryAABB(&q, f->GetAABB(i));
    for (b2Fixture* f : q.found)
        if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
}

// ---------------------------------------------------------------- joints

bool PhysicsWorld::TryCreateJoint(Joint* j) {
    if (j->joint_) return true;
    Rigidbody* own = j->attachedRigidbody();
    if (!own || !own->body_) return false;
    bool ok = true;
    b2Body* other = j->OtherBody(ok);
    if (!ok) return false;
    if (!other) other = ground_;
    if (other == own->body_) return false;
    if (own->body_->GetType() == b2_dynamicBody || other->GetType() == b2_dynamicBody) {
        Unpark(own);
        if (auto* rb = RigidbodyOf(other)) Unpark(rb);
    }
    j->joint_ = j->Create(*this, own->body_, other);
    return j->joint_ != nullptr;
}

void PhysicsWorld::DestroyJoint(Joint* j) {
    if (!j->joint_) return;
    world_.DestroyJoint(j->joint_);
    j->joint_ = nullptr;
}

void PhysicsWorld::DestroyJointsOf(b2Body* body) {
    for (b2JointEdge* e = body->GetJointList(); e;) {
        b2Joint* joint = e->joint;
        e = e->next;
        if (uintptr_t u = joint->GetUserData().pointer) {
            reinterpret_cast<Joint*>(u)->joint_ = nullptr;
        } else {
            b2Body* held = joint->GetBodyA() == ground_ ? joint->GetBodyB() : joint->GetBodyA();
            if (auto* rb = RigidbodyOf(held)) rb->constraint_ = nullptr;
        }
        world_.DestroyJoint(joint);
    }
}

void PhysicsWorld::SyncJoints() {
    for (size_t i = 0; i < joints_.size(); ++i) {
        Joint* j = joints_[i];
        if (!j) continue;
        if (j->joint_ && j->NeedsRebuild()) DestroyJoint(j);
        if (!j->joint_) TryCreateJoint(j);
        if (j->joint_) j->Update(*this);
    }
}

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
                    if (rb->parked_ && !rb->parkedDirty_) {
                        rb->parkedDirty_ = true;
                        parkedDirty_.push_back(rb);
                    }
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
    Mat2D relative = InverseRigid(RigidFrame(frame)) * world;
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

// ---------------------------------------------------------------- parking

bool PhysicsWorld::Parkable(const Rigidbody* rb) const {
    const b2Body* b = rb->body_;
    if (!b || rb->bodyType_ != BodyType::Kinematic || rb->velocityDriven_ || rb->moveQueued_ ||
        rb->moveRotQueued_ || rb->moving_ || rb->constraint_ || b->GetContactList())
        return false;
    // A joint to a simulated body is solved with this one: it must stay in the world.
    for (const b2JointEdge* e = b->GetJointList(); e; e = e->next)
        if (e->other->GetType() == b2_dynamicBody) return false;
    return true;
}

void PhysicsWorld::Park(Rigidbody* rb) {
    b2Body* b = rb->body_;
    b->SetEnabled(false);
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
            const Collider* c = ColliderOf(f);
            const int layer =
                c && c->builtLayer_ >= 0 && c->builtLayer_ < Layers::kCount ? c->builtLayer_ : 0;
            ParkedLayer& l = parked_[layer];
            int id = l.tree.CreateProxy(box, nullptr);
            if (static_cast<size_t>(id) >= l.proxies.size())
                l.proxies.resize(static_cast<size_t>(id) + 1);
            ParkedProxy& p = l.proxies[static_cast<size_t>(id)];
            p = ParkedProxy{};
            p.fixture = f;
            p.child = i;
            p.box = box;
            p.at = b->GetTransform();
            p.fat = l.tree.GetFatAABB(id);
            p.reach = Reach(*f->GetShape(), i);
            ++l.count;
            rb->parkedProxies_.emplace_back(layer, id);
        }
    rb->parked_ = true;
    rb->parkedDirty_ = false;
}

void PhysicsWorld::Unpark(Rigidbody* rb, bool enable) {
    if (!rb->parked_) return;
    for (auto [layer, id] : rb->parkedProxies_) {
        ParkedLayer& l = parked_[layer];
        l.tree.DestroyProxy(id);
        l.proxies[static_cast<size_t>(id)] = {};
        --l.count;
    }
    rb->parkedProxies_.clear();
    rb->parked_ = false;
    rb->nearStep_ = stepCount_;
    if (enable && rb->body_) rb->body_->SetEnabled(true);
}

void PhysicsWorld::UnparkJointed(b2Body* body) {
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
        if (auto* rb = RigidbodyOf(e->other)) Unpark(rb);
}

void PhysicsWorld::PlaceParked(Rigidbody* rb) {
    rb->parkedDirty_ = false;
    if (!rb->parked_) return;
    const b2Body* b = rb->body_;
    const b2Transform& xf = b->GetTransform();
    // Stretched the way it moves, as Box2D does, so that a walk re-files it less often.
    const b2Vec2 travel = lastDt_ * b->GetLinearVelocity();
    for (auto [layer, id] : rb->parkedProxies_) {
        ParkedLayer& l = parked_[layer];
        ParkedProxy& p = l.proxies[static_cast<size_t>(id)];
        // Nine placings in ten leave the tree as it is; those are known without the box.
        if (p.reach >= 0 && TreeKeeps(p.box, p.fat, p.at, p.reach, xf, travel)) continue;
        b2AABB box;
        p.fixture->GetShape()->ComputeAABB(&box, xf, p.child);
        if (l.tree.MoveProxy(id, box, travel)) p.fat = l.tree.GetFatAABB(id);
        p.box = box;
        p.at = xf;
        if (p.reach < 0) p.reach = Reach(*p.fixture->GetShape(), p.child);
    }
}

void PhysicsWorld::ForgetParkedBoxes(Rigidbody* rb) {
    for (auto [layer, id] : rb->parkedProxies_)
        parked_[layer].proxies[static_cast<size_t>(id)].reach = -1;
}

void PhysicsWorld::PlaceDirtyParked() {
    auto dirty = std::move(parkedDirty_);
    parkedDirty_.clear();
    for (Rigidbody* rb : dirty)
        if (rb->physics_ == this && rb->parkedDirty_) PlaceParked(rb);
}

void PhysicsWorld::UpdateParking(float dt) {
    ++stepCount_;
    // The layers with parked fixtures; a simulated collider that meets none of them is no reason
    // to bring any back.
    uint32_t animated = 0;
    for (int layer = 0; layer < Layers::kCount; ++layer)
        if (parked_[layer].count > 0) animated |= 1u << layer;
    std::vector<Rigidbody*> wake;
    if (animated) {
        // Only the parked are looked for: a body still in the world has contacts with what
        // comes near it, and is not parked while it has any.
        struct Near {
            const ParkedLayer* layer = nullptr;
            int64_t step = 0;
            std::vector<Rigidbody*>* wake = nullptr;
            bool QueryCallback(int32 id) {
                b2Fixture* f = layer->proxies[static_cast<size_t>(id)].fixture;
                auto* rb = RigidbodyOf(f->GetBody());
                if (rb && rb->nearStep_ != step) {
                    rb->nearStep_ = step;
                    wake->push_back(rb);
                }
                return true;
            }
        } near;
        near.step = stepCount_;
        near.wake = &wake;
        for (Rigidbody* rb : bodies_) {
            // Debris passing through animated bodies has no reason to bring any back.
            if (!rb || !rb->body_ || rb->bodyType_ != BodyType::Dynamic || !rb->meetsAnimated_)
                continue;
            const b2Body* b = rb->body_;
            const float reach = kParkReach + 2.0f * dt * b->GetLinearVelocity().Length();
            for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                Collider* c = ColliderOf(f);
                if (!c || c->builtLayer_ < 0 || c->builtLayer_ >= Layers::kCount ||
                    !(layerMasks_[c->builtLayer_] & animated))
                    continue;
                for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                    b2AABB box;
                    f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
                    box.lowerBound -= b2Vec2(reach, reach);
                    box.upperBound += b2Vec2(reach, reach);
                    for (int layer = 0; layer < Layers::kCount; ++layer)
                        if (parked_[layer].count > 0 && LayersCollide(c->builtLayer_, layer)) {
                            near.layer = &parked_[layer];
                            parked_[layer].tree.Query(&near, box);
                        }
                }
            }
        }
    }
    for (Rigidbody* rb : wake) Unpark(rb);
    for (Rigidbody* rb : bodies_) {
        if (!rb || rb->parked_ || !rb->body_ || rb->bodyType_ != BodyType::Kinematic) continue;
        if (rb->body_->GetContactList()) rb->nearStep_ = stepCount_;
        if (stepCount_ - rb->nearStep_ > kParkAfter && Parkable(rb)) Park(rb);
    }
}

template <class Report>
bool PhysicsWorld::QueryParked(const b2AABB& box, uint32_t layers, Report& report) const {
    struct Parked {
        const std::vector<ParkedProxy>* proxies = nullptr;
        Report* report = nullptr;
        bool stopped = false;
        bool QueryCallback(int32 id) {
            stopped = !(*report)((*proxies)[static_cast<size_t>(id)].fixture);
            return !stopped;
        }
    } parked;
    parked.report = &report;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        const ParkedLayer& l = parked_[layer];
        if (l.count == 0 || !((layers >> layer) & 1u)) continue;
        parked.proxies = &l.proxies;
        l.tree.Query(&parked, box);
        if (parked.stopped) return false;
    }
    return true;
}

template <class Report>
bool PhysicsWorld::QueryStatic(const b2AABB& box, uint32_t layers, Report& report) const {
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        if (!((layers >> layer) & 1u)) continue;
        for (const Collider* c : staticOn_[layer])
            for (b2Fixture* f : c->fixtures_)
                for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
                    if (b2TestOverlap(f->GetAABB(i), box)) {
                        if (!report(f)) return false;
                        break;
                    }
    }
    return true;
}

void PhysicsWorld::QueryAABB(b2QueryCallback* callback, const b2AABB& box,
                             uint32_t parkedLayers) const {
    struct Stop final : b2QueryCallback {
        b2QueryCallback* inner = nullptr;
        bool stopped = false;
        bool ReportFixture(b2Fixture* f) override {
            stopped = !inner->ReportFixture(f);
            return !stopped;
        }
    } stop;
    stop.inner = callback;
    world_.QueryAABB(&stop, box);
    if (stop.stopped) return;
    auto report = [callback](b2Fixture* f) { return callback->ReportFixture(f); };
    QueryParked(box, parkedLayers, report);
}

void PhysicsWorld::Index(Collider* c) {
    Unindex(c);
    if (!c->body_ || c->fixtures_.empty()) return;
    const int layer = std::clamp(c->builtLayer_, 0, Layers::kCount - 1);
    c->indexLayer_ = layer;
    if (c->body_->GetType() == b2_staticBody) {
        c->indexSlot_ = static_cast<int>(staticOn_[layer].size());
        staticOn_[layer].push_back(c);
    } else {
        c->indexSlot_ = -1;
        ++movingOn_[layer];
    }
}

void PhysicsWorld::Unindex(Collider* c) {
    if (c->indexLayer_ < 0) return;
    const int layer = c->indexLayer_;
    if (c->indexSlot_ < 0) {
        --movingOn_[layer];
    } else {
        std::vector<Collider*>& list = staticOn_[layer];
        Collider* last = list.back();
        list[static_cast<size_t>(c->indexSlot_)] = last;
        last->indexSlot_ = c->indexSlot_;
        list.pop_back();
    }
    c->indexLayer_ = -1;
    c->indexSlot_ = -1;
}

void PhysicsWorld::IndexBody(b2Body* body) {
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (Collider* c = ColliderOf(f); c && c->fixtures_.front() == f) Index(c);
}

bool PhysicsWorld::StaticOnly(uint32_t layers) const {
    if (!layersSeen_) return false;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        if (!((layers >> layer) & 1u)) continue;
        // Something may have moved onto the layer since the lists were last sure.
        if (movingOn_[layer] != 0 || parked_[layer].count != 0 ||
            GameObject::LayerEntries(layer) != layerEntriesSeen_[layer])
            return false;
    }
    return true;
}

void PhysicsWorld::QueryLayers(b2QueryCallback* callback, const b2AABB& box,
                               uint32_t layers) const {
    // The walk b2World::QueryAABB makes over its tree, with the layer test before the report.
    struct Filter {
        b2QueryCallback* inner = nullptr;
        uint32_t layers = 0;
        bool stopped = false;
        bool Report(b2Fixture* f) {
            const Collider* c = ColliderOf(f);
            if (!c || !((layers >> c->gameObject()->layer()) & 1u)) return true;
            stopped = !inner->ReportFixture(f);
            return !stopped;
        }
    };
    struct Simulated {
        const b2BroadPhase* broadPhase = nullptr;
        Filter* filter = nullptr;
        bool QueryCallback(int32 id) {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(id));
            return filter->Report(proxy->fixture);
        }
    } simulated;
    Filter filter;
    filter.inner = callback;
    filter.layers = layers;
    if (StaticOnly(layers)) {
        // The lists hold every collider these layers have: their fixtures' own boxes (a little
        // wider than the shapes, as the tree's are) are all there is to look at.
        b2AABB wide = box;
        wide.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
        wide.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
        auto report = [&filter](b2Fixture* f) { return filter.Report(f); };
        QueryStatic(wide, layers, report);
        return;
    }
    simulated.broadPhase = &world_.GetContactManager().m_broadPhase;
    simulated.filter = &filter;
    simulated.broadPhase->Query(&simulated, box);
    if (filter.stopped) return;
    auto report = [&filter](b2Fixture* f) { return filter.Report(f); };
    QueryParked(box, layers, report);
}

void PhysicsWorld::RayCast(b2RayCastCallback* callback, const b2Vec2& from, const b2Vec2& to,
                           uint32_t parkedLayers) const {
    // The walk Box2D makes over its tree (b2World::RayCast), with the capsules' own ray cast.
    struct Simulated {
        const b2BroadPhase* broadPhase = nullptr;
        b2RayCastCallback* inner = nullptr;
        float RayCastCallback(const b2RayCastInput& input, int32 id) {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(id));
            b2RayCastOutput out;
            if (!RayCastFixture(proxy->fixture, &out, input, proxy->childIndex))
                return input.maxFraction;
            const float fraction = out.fraction;
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return inner->ReportFixture(proxy->fixture, point, out.normal, fraction);
        }
    } simulated;
    simulated.broadPhase = &world_.GetContactManager().m_broadPhase;
    simulated.inner = callback;
    {
        b2RayCastInput input;
        input.p1 = from;
        input.p2 = to;
        input.maxFraction = 1.0f;
        simulated.broadPhase->RayCast(&simulated, input);
    }
    // The same walk over the parked trees.
    struct Parked {
        const std::vector<ParkedProxy>* proxies = nullptr;
        b2RayCastCallback* inner = nullptr;
        float RayCastCallback(const b2RayCastInput& input, int32 id) {
            const ParkedProxy& p = (*proxies)[static_cast<size_t>(id)];
            b2RayCastOutput out;
            if (!RayCastFixture(p.fixture, &out, input, p.child)) return input.maxFraction;
            const float fraction = out.fraction;
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return inner->ReportFixture(p.fixture, point, out.normal, fraction);
        }
    } parked;
    parked.inner = callback;
    b2RayCastInput input;
    input.p1 = from;
    input.p2 = to;
    input.maxFraction = 1.0f;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        const ParkedLayer& l = parked_[layer];
        if (l.count == 0 || !((parkedLayers >> layer) & 1u)) continue;
        parked.proxies = &l.proxies;
        l.tree.RayCast(&parked, input);
    }
}

void PhysicsWorld::SetWorkerThreads(int threads) {
    g_workerThreads = std::max(-1, threads);
}

int PhysicsWorld::WorkerThreads() {
    if (g_workerThreads >= 0) return g_workerThreads;
    static const int machine =
        WorkerPool::DefaultThreads(kDefaultThreads);  // asks the system: once
    return machine;
}

void PhysicsWorld::Step(float dt, int velocityIterations, int positionIterations) {
    lastDt_ = dt;
    // The threads sleep until the step hands them a piece of work (a step with little work keeps
    // it all on the calling thread and wakes none).
    world_.SetTaskRunner(SharedRunner());
    SyncIn(dt);
    // Box2D's own continuous pass only for a step with a bullet awake; the guard keeps the rest
    // from passing through the street (see FastBodyGuard).
    world_.SetContinuousPhysics(fastGuard_.Before(world_, dt));
    world_.Step(dt, velocityIterations, positionIterations);
    fastGuard_.After(*this, dt);
    WriteBack();
    OverlapPass();
    contacts_.Deliver();
    CompactLists();
}

void PhysicsWorld::SyncTransformsNow() {
    Flush();
    for (Rigidbody* rb : bodies_) {
        if (!rb || !rb->body_) continue;
        if (Simulated(rb) ? MovedByCode(rb) : rb->gameObject()->transformStamp() != rb->syncStamp_)
            Teleport(rb);
    }
    SyncColliders();
    Flush();
    PlaceDirtyParked();
}

// ---------------------------------------------------------------- Box2D callbacks

void PhysicsWorld::BeginContact(b2Contact* contact) {
    Collider* a = ColliderOf(contact->GetFixtureA());
    Collider* b = ColliderOf(contact->GetFixtureB());
    if (a && b && a != b) contacts_.BeginContact(a, b, contact);
}

void PhysicsWorld::EndContact(b2Contact* contact) {
    Collider* a = ColliderOf(contact->GetFixtureA());
    Collider* b = ColliderOf(contact->GetFixtureB());
    if (a && b && a != b) contacts_.EndContact(a, b);
}

// Debris that does not meet animated bodies (see Rigidbody::SetMeetsAnimated) against a kinematic
// body: Box2D would otherwise keep a contact and a time of impact for every limb of a crowd.
static bool PassesAnimated(b2Body* a, b2Body* b) {
    if (b->GetType() != b2_kinematicBody || a->GetType() != b2_dynamicBody) return false;
    const Rigidbody* rb = RigidbodyOf(a);
    return rb && !rb->meetsAnimated();
}

bool PhysicsWorld::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
    Collider* a = ColliderOf(fa);
    Collider* b = ColliderOf(fb);
    if (!a || !b) return true;
    if (!LayersCollide(a->builtLayer_, b->builtLayer_)) return false;
    if (SameCollisionGroup(fa->GetBody(), fb->GetBody())) return false;
    return !PassesAnimated(fa->GetBody(), fb->GetBody()) &&
           !PassesAnimated(fb->GetBody(), fa->GetBody());
}

bool PhysicsWorld::Meet(b2Fixture* a, b2Fixture* b) {
    return ShouldCollide(a, b);
}

void PhysicsWorld::StillShapesNear(const b2Body* body, const b2AABB& box,
                                   std::vector<b2Fixture*>& out) {
    const Rigidbody* rb = RigidbodyOf(body);
    uint32_t meets = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const Collider* c = ColliderOf(f);
        meets |= c && c->builtLayer_ >= 0 && c->builtLayer_ < Layers::kCount
                     ? layerMasks_[c->builtLayer_]
                     : ~0u;
    }
    if (rb && !rb->meetsAnimated() && layersSeen_) {
        // It passes through animated bodies: only static shapes can stop it, and the lists of
        // those are at hand (the broad phase would walk the whole heap around it).
        auto keep = [&out](b2Fixture* g) {
            out.push_back(g);
            return true;
        };
        QueryStatic(box, meets, keep);
        return;
    }
    struct Collect final : b2QueryCallback {
        std::vector<b2Fixture*>* out = nullptr;
        const b2Body* self = nullptr;
        bool ReportFixture(b2Fixture* g) override {
            const b2Body* other = g->GetBody();
            if (other != self && other->GetType() != b2_dynamicBody && !g->IsSensor())
                out->push_back(g);
            return true;
        }
    } collect;
    collect.out = &out;
    collect.self = body;
    world_.QueryAABB(&collect, box);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return true;
    return (layerMasks_[a] >> b) & 1u;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= Layers::kCount || b >= Layers::kCount) return;
    if (collide) {
        layerMasks_[a] |= 1u << b;
        layerMasks_[b] |= 1u << a;
    } else {
        layerMasks_[a] &= ~(1u << b);
        layerMasks_[b] &= ~(1u << a);
    }
    for (Collider* c : colliders_)
        if (c)
            for (b2Fixture* f : c->fixtures_) f->Refilter();
}

}  // namespace engine
