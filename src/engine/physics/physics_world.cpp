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

// ---------------------------------------------------------------- shared by the layer's files

// The content's matrix, row by row.
void PhysicsWorld::CopyLayerMatrix(uint32_t (&masks)[Layers::kCount]) {
    for (int a = 0; a < Layers::kCount; ++a) {
        masks[a] = 0;
        for (int b = 0; b < Layers::kCount; ++b)
            if (Layers::Collides(a, b)) masks[a] |= 1u << b;
    }
}

bool PhysicsWorld::SameCollisionGroup(const b2Body* a, const b2Body* b) {
    const Rigidbody* ra = RigidbodyOf(a);
    const Rigidbody* rb = RigidbodyOf(b);
    return ra && rb && ra->collisionGroup() != 0 && ra->collisionGroup() == rb->collisionGroup();
}

Mat2D PhysicsWorld::PlacementOn(const GameObject* frame, const GameObject* o) {
    return InverseRigid(RigidFrame(frame)) * o->worldMatrix();
}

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
    Mat2D relative = PlacementOn(frameObject, o);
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
        MarkParkedMoved(rb);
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
    const Rigidbody* rb = PhysicsWorld::RigidbodyOf(a);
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
