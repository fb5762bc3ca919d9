/*
 * Answers rays, circle casts and overlap questions against the current physics world, and passes
 * gravity, transform syncing and the layer matrix through to it. A query first takes the world
 * from Ready, then has it gather fixtures near the query, by box or along the ray, and settles the
 * overlaps and circle casts with exact shape tests. Fixtures are folded into colliders on the way
 * out: HitSet keeps the nearest hit of each for casts, Collect lists each once for overlaps. The
 * single-result versions run the full query and take the front of its list. Without a current
 * world queries come back empty, and the settings fall back to a default, the shared layer table
 * or nothing.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

GameObject* RaycastHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

namespace {
// Null without a current world, so callers check before use. Flush runs before anything is read,
// which is why the queries come through here, while the settings below use Current() directly.
PhysicsWorld* Ready() {
    PhysicsWorld* p = PhysicsWorld::Current();
    if (p) p->Flush();
    return p;
}

// The layer is read from the collider's object at the moment of the query. It must lie in 0 to 31,
// since a longer shift of a 32-bit mask is undefined. With mask 8 (binary 1000) layer 3 passes and
// layer 2 does not.
bool OnMask(const Collider* c, uint32_t mask) {
    return (mask >> c->gameObject()->layer()) & 1u;
}

// Gathers candidates only: a fixture reported here has a tree box that overlaps, which says little
// about its shape. Returning true keeps the walk going to the end; the exact tests run afterwards
// over the list.
struct AabbQuery final : b2QueryCallback {
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
    }
};

// Keeps the nearest hit of each collider; the result is sorted nearest first, then by the order
// the colliders were made. Rays meet few colliders, so a plain list serves.
class HitSet {
  public:
    // A collider with several fixtures or children can be added many times, in no particular
    // order. With length 10, hits at fraction 0.5 and then 0.2 leave one entry at distance 2; a
    // later 0.4 is dropped. On equal fractions the first one added stays.
    void Add(Collider* c, uint32_t order, Vec2 point, Vec2 normal, float fraction, float length) {
        size_t i = 0;
        while (i < hits_.size() && hits_[i].hit.collider != c) ++i;
        if (i == hits_.size())
            hits_.push_back({{}, order});
        else if (hits_[i].hit.fraction <= fraction)
            return;
        RaycastHit& h = hits_[i].hit;
        h.collider = c;
        h.rigidbody = c->attachedRigidbody();
        h.point = point;
        h.normal = normal;
        h.fraction = fraction;
        h.distance = fraction * length;
    }
    // The order number breaks ties, so colliders hit at the same fraction don't come out in
    // whatever order the tree was walked.
    std::vector<RaycastHit> Sorted() {
        std::sort(hits_.begin(), hits_.end(), [](const Entry& a, const Entry& b) {
            if (a.hit.fraction != b.hit.fraction) return a.hit.fraction < b.hit.fraction;
            return a.order < b.order;
        });
        std::vector<RaycastHit> out;
        out.reserve(hits_.size());
        for (const Entry& e : hits_) out.push_back(e.hit);
        return out;
    }

  private:
    struct Entry {
        RaycastHit hit;
        uint32_t order;
    };
    std::vector<Entry> hits_;
};

// Tests candidates until one fixture of a collider passes, then returns the colliders by serial
// number, since the tree's walk order means nothing to callers.
std::vector<Collider*> Collect(std::vector<b2Fixture*>& fixtures, uint32_t mask, auto&& test) {
    std::vector<std::pair<uint32_t, Collider*>> found;
    for (b2Fixture* f : fixtures) {
        Collider* c = PhysicsWorld::ColliderOf(f);
        if (!c || !OnMask(c, mask)) continue;
        // Only accepted colliders are skipped, which spares their other fixtures the exact test.
        // One whose fixture failed is not in the list, so its next fixture still gets a try.
        if (std::any_of(found.begin(), found.end(), [&](auto& e) { return e.second == c; }))
            continue;
        if (test(f)) found.emplace_back(PhysicsWorld::SerialOf(c), c);
    }
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (auto& e : found) out.push_back(e.second);
    return out;
}
}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                            uint32_t layerMask) {
    PhysicsWorld* p = Ready();
    Vec2 dir = direction.Normalized();
    // Written as !(distance > 0) so that a NaN distance is refused along with zero and negative
    // ones.
    if (!p || dir.SqrLength() == 0 || !(distance > 0)) return {};
    // Keeps the end point finite even for an infinite distance. Fractions are then of the capped
    // length, the same length HitSet multiplies them by.
    distance = std::min(distance, kMaxDistance);
    Vec2 end = origin + dir * distance;
    HitSet hits;
    struct Ray final : b2RayCastCallback {
        HitSet* hits;
        uint32_t mask;
        float length;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            Collider* c = PhysicsWorld::ColliderOf(f);
            if (c && OnMask(c, mask))
                hits->Add(c, PhysicsWorld::SerialOf(c), FromB2(point), FromB2(normal), fraction,
                          length);
            return 1;  // every hit, not only the nearest
        }
    } ray;
    ray.hits = &hits;
    ray.mask = layerMask;
    ray.length = distance;
    p->RayCast(&ray, ToB2(origin), ToB2(end), layerMask);
    // A ray that starts inside a shape hits it where it starts.
    AabbQuery q;
    // Box2D's own ray test reports nothing for a solid shape the ray starts in, so a tiny box
    // about the origin finds the candidates and TestPoint decides.
    b2AABB box;
    box.lowerBound = ToB2(origin - Vec2(1e-4f, 1e-4f));
    box.upperBound = ToB2(origin + Vec2(1e-4f, 1e-4f));
    p->QueryLayers(&q, box, layerMask);
    for (b2Fixture* f : q.found) {
        Collider* c = PhysicsWorld::ColliderOf(f);
        // Fraction 0 replaces a farther hit the ray may already have recorded on another fixture
        // of this collider. There is no surface point to take a normal from, so it faces back
        // along the ray.
        if (c && OnMask(c, layerMask) && PhysicsWorld::TestPoint(f, ToB2(origin)))
            hits.Add(c, PhysicsWorld::SerialOf(c), origin, -dir, 0, distance);
    }
    return hits.Sorted();
}

// Costs as much as RaycastAll. A miss gives an empty hit, which tests false.
RaycastHit Physics::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask) {
    auto all = RaycastAll(origin, direction, distance, layerMask);
    return all.empty() ? RaycastHit{} : all.front();
}

std::vector<RaycastHit> Physics::CircleCastAll(Vec2 origin, float radius, Vec2 direction,
                                               float distance, uint32_t layerMask) {
    PhysicsWorld* p = Ready();
    Vec2 dir = direction.Normalized();
    // Unlike a ray, a zero direction or distance is allowed here: the cast then comes down to the
    // start test. NaN distances are refused.
    if (!p || !(distance >= 0) || radius < 0) return {};
    distance = std::min(distance, kMaxDistance);
    Vec2 travel = dir * distance;
    Vec2 end = origin + travel;
    AabbQuery q;
    b2AABB box;
    // Covers the whole sweep: from (0, 0) with radius 1 and travel (10, 0) it spans (-1, -1) to
    // (11, 1).
    box.lowerBound = {std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius};
    box.upperBound = {std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius};
    p->QueryLayers(&q, box, layerMask);
    b2CircleShape circle;
    // The floor applies to the sweep alone; the start test below measures from the centre with the
    // caller's radius.
    circle.m_radius = std::max(radius, b2_linearSlop);
    b2CircleShape centre;  // the circle's middle alone, for the test where it starts
    centre.m_radius = 0;
    const bool moves = travel.SqrLength() > 0;
    HitSet hits;
    for (b2Fixture* f : q.found) {
        Collider* c = PhysicsWorld::ColliderOf(f);
        if (!c || !OnMask(c, layerMask)) continue;
        const b2Shape* s = f->GetShape();
        // Children are tried one by one, as a chain has many. The continues below move on to the
        // next child, and HitSet keeps the nearest result.
        for (int i = 0; i < s->GetChildCount(); ++i) {
            // A shape the circle already overlaps where it starts is hit at distance 0 (the
            // sweep reports no hit for shapes it starts in, and a cast going nowhere is only
            // this test). The same reach as OverlapCircleAll.
            b2DistanceInput near;
            near.proxyA.Set(s, i);
            near.proxyB.Set(&centre, 0);
            near.transformA = f->GetBody()->GetTransform();
            near.transformB.Set(ToB2(origin), 0);
            // The shape's skin counts and the centre has none, so the distance found is from the
            // circle's middle to the shape's outer surface.
            near.useRadii = true;
            b2SimplexCache cache;
            // Box2D reads the cache as a starting guess; a count of 0 tells it there is none for
            // this pair.
            cache.count = 0;
            b2DistanceOutput gap;
            b2Distance(&gap, &cache, &near);
            // Overlap means the middle lies closer than the radius: at radius 0.5 a gap of 0.3
            // hits, 0.6 doesn't. The floor of 1e-5 matches OverlapCircleAll's and the epsilon term
            // matches b2TestOverlap's, so both agree on what touches.
            if (gap.distance < std::max(radius, 1e-5f) + 10.0f * b2_epsilon) {
                Vec2 point = origin;
                Vec2 normal = -dir;
                // At gap 0 the middle is inside the shape or its skin and no direction leads out,
                // so the origin and the reversed direction stand. For a cast going nowhere that
                // normal is zero.
                if (gap.distance > 0) {
                    point = FromB2(gap.pointA);
                    normal = (origin - point).Normalized();
                }
                hits.Add(c, PhysicsWorld::SerialOf(c), point, normal, 0, distance);
                continue;
            }
            if (!moves) continue;
            b2ShapeCastInput in;
            in.proxyA.Set(s, i);
            in.proxyB.Set(&circle, 0);
            in.transformA = f->GetBody()->GetTransform();
            in.transformB.Set(ToB2(origin), 0);
            // Only the circle moves, over the full travel, so lambda is already the fraction of
            // the query's length.
            in.translationB = ToB2(travel);
            b2ShapeCastOutput out;
            if (!b2ShapeCast(&out, &in)) continue;
            float fraction = out.lambda;
            Vec2 normal = FromB2(out.normal);
            // A touch right at the start can come without a normal; use the same fallback as the
            // start test.
            if (fraction == 0 && normal.SqrLength() == 0) normal = -dir;
            hits.Add(c, PhysicsWorld::SerialOf(c), FromB2(out.point), normal, fraction, distance);
        }
    }
    return hits.Sorted();
}

RaycastHit Physics::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                               uint32_t layerMask) {
    auto all = CircleCastAll(origin, radius, direction, distance, layerMask);
    return all.empty() ? RaycastHit{} : all.front();
}

std::vector<Collider*> Physics::OverlapCircleAll(Vec2 center, float radius, uint32_t layerMask) {
    PhysicsWorld* p = Ready();
    if (!p || radius < 0) return {};
    AabbQuery q;
    b2AABB box;
    box.lowerBound = ToB2(center - Vec2(radius, radius));
    box.upperBound = ToB2(center + Vec2(radius, radius));
    p->QueryLayers(&q, box, layerMask);
    b2CircleShape circle;
    circle.m_p = ToB2(center);
    circle.m_radius = std::max(radius, 1e-5f);
    // The circle already holds its centre in world coordinates, so its own transform must add
    // nothing.
    b2Transform identity;
    identity.SetIdentity();
    return Collect(q.found, layerMask, [&](b2Fixture* f) {
        const b2Shape* s = f->GetShape();
        for (int i = 0; i < s->GetChildCount(); ++i)
            if (b2TestOverlap(&circle, 0, s, i, identity, f->GetBody()->GetTransform()))
                return true;
        return false;
    });
}

// The earliest made of the overlapping colliders, not the nearest to the centre.
Collider* Physics::OverlapCircle(Vec2 center, float radius, uint32_t layerMask) {
    auto all = OverlapCircleAll(center, radius, layerMask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider*> Physics::OverlapPointAll(Vec2 point, uint32_t layerMask) {
    PhysicsWorld* p = Ready();
    if (!p) return {};
    AabbQuery q;
    b2AABB box;
    // The small box only picks candidates; TestPoint settles whether the point itself is inside.
    box.lowerBound = ToB2(point - Vec2(1e-4f, 1e-4f));
    box.upperBound = ToB2(point + Vec2(1e-4f, 1e-4f));
    p->QueryLayers(&q, box, layerMask);
    return Collect(q.found, layerMask,
                   [&](b2Fixture* f) { return PhysicsWorld::TestPoint(f, ToB2(point)); });
}

Collider* Physics::OverlapPoint(Vec2 point, uint32_t layerMask) {
    auto all = OverlapPointAll(point, layerMask);
    return all.empty() ? nullptr : all.front();
}

std::vector<Collider*> Physics::OverlapBoxAll(Vec2 center, Vec2 size, float angle,
                                              uint32_t layerMask) {
    PhysicsWorld* p = Ready();
    if (!p) return {};
    b2PolygonShape poly;
    // Negative sizes count as positive, and a flat side is widened so that the polygon keeps an
    // area: size (-2, 0) gives half extents of 1 and b2_linearSlop.
    Vec2 h{std::max(std::abs(size.x) * 0.5f, b2_linearSlop),
           std::max(std::abs(size.y) * 0.5f, b2_linearSlop)};
    // Centre and angle (given in degrees) go into the polygon's corners, hence the identity
    // transform in the tests. The query box is worked out from the turned corners, so it grows
    // with the angle.
    poly.SetAsBox(h.x, h.y, ToB2(center), angle * kDeg2Rad);
    b2Transform identity;
    identity.SetIdentity();
    b2AABB box;
    poly.ComputeAABB(&box, identity, 0);
    AabbQuery q;
    p->QueryLayers(&q, box, layerMask);
    return Collect(q.found, layerMask, [&](b2Fixture* f) {
        const b2Shape* s = f->GetShape();
        for (int i = 0; i < s->GetChildCount(); ++i)
            if (b2TestOverlap(&poly, 0, s, i, identity, f->GetBody()->GetTransform())) return true;
        return false;
    });
}

Vec2 Physics::gravity() {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p ? FromB2(p->world().GetGravity()) : Vec2(0, -9.81f);
}

// Without a world the value is dropped, and gravity() goes on giving its default.
void Physics::SetGravity(Vec2 g) {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->world().SetGravity(ToB2(g));
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->SyncTransformsNow();
}

// Names at layers 2 and 5 give 4 + 32 = 36. If no name is known the mask is 0, which matches no
// collider.
uint32_t Physics::GetMask(std::initializer_list<std::string> layerNames) {
    uint32_t mask = 0;
    for (const std::string& name : layerNames)
        if (int layer = Layers::NameToLayer(name); layer >= 0) mask |= 1u << layer;
    return mask;
}

// The matrix belongs to the current world; without one, the shared table (the content's, which
// worlds made later copy) is what there is to change.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // The matrix stores which layers collide, so the flag is turned round on the way in, and again
    // in GetIgnoreLayerCollision.
    if (PhysicsWorld* p = PhysicsWorld::Current())
        p->SetLayersCollide(a, b, !ignore);
    else
        Layers::SetCollides(a, b, !ignore);
}

int Physics::NewCollisionGroup() {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p ? p->NewCollisionGroup() : 0;
}

// Reads from the same place IgnoreLayerCollision writes to: the world's matrix if there is one,
// else the shared table.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (PhysicsWorld* p = PhysicsWorld::Current()) return !p->LayersCollide(a, b);
    return !Layers::Collides(a, b);
}

}  // namespace engine
