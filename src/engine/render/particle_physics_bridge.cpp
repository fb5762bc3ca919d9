// Particles collide through the physics layer: the nearest solid collider a particle's step
// crosses on the mask (particles pass through triggers, as the trigger module handles those),
// and point-inside tests for the trigger module's colliders.
//
// A whole spray's steps are cast together: one overlap query over the box around all of them
// (shared by the sprays of a fixed step) finds the few solid colliders there, and each step is
// tested against their shapes directly.
// The tests follow the physics layer's own ray casts, so the answers are those of one ray cast
// per particle: the nearest entry, and a collider the step starts inside is passed.
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_physics.h"

namespace engine {
namespace {

// Above this many solid colliders around a spray, steps are cast one by one through the world.
constexpr size_t kMaxSharedColliders = 16;
// Shapes thinner than these are not simulated, so particles pass them too.
constexpr float kMinCircleRadius = 0.0025f;
constexpr float kMinSegmentLength = 0.005f;
// How far around the first spray of a step its shared query reaches (metres).
const Vec2 kSharedReach{24, 6};

bool CastSegment(Vec2 from, Vec2 to, uint32_t mask, ParticleRayHit& hit) {
    Vec2 d = to - from;
    float length = d.Length();
    if (length <= 1e-7f) return false;
    for (const RaycastHit& h : Physics::RaycastAll(from, d / length, length, mask)) {
        if (!h.collider || h.collider->isTrigger) continue;
        if (h.distance <= 0) continue;  // a particle that starts inside a shape is let out
        hit = {h.collider, h.point, h.normal, h.fraction};
        return true;
    }
    return false;
}

bool PointInside(const Component* c, Vec2 p) {
    auto* collider = dynamic_cast<const Collider*>(c);
    return collider && collider->OverlapPoint(p);
}

// What a segment does with one convex piece.
enum class Meet { Miss, Enter, Inside };

Meet MeetPolygon(const std::vector<Vec2>& pts, Vec2 from, Vec2 d, float& fraction, Vec2& normal) {
    const size_t n = pts.size();
    if (n < 3) return Meet::Miss;
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += Cross(pts[i], pts[(i + 1) % n]);
    if (std::fabs(area) * 0.5f <= 1e-6f) return Meet::Miss;
    const float outward = area > 0 ? 1.0f : -1.0f;  // either winding
    float lower = 0, upper = 1;
    int entered = -1;
    bool inside = true;
    Vec2 enterNormal;
    for (size_t i = 0; i < n; ++i) {
        Vec2 e = pts[(i + 1) % n] - pts[i];
        Vec2 nrm = Vec2{e.y, -e.x}.Normalized() * outward;
        float numerator = Dot(nrm, pts[i] - from);
        float denominator = Dot(nrm, d);
        if (numerator < 0) inside = false;
        if (denominator == 0) {
            if (numerator < 0) return Meet::Miss;  // alongside the edge, outside it
        } else if (denominator < 0 && numerator < lower * denominator) {
            lower = numerator / denominator;
            entered = static_cast<int>(i);
            enterNormal = nrm;
        } else if (denominator > 0 && numerator < upper * denominator) {
            upper = numerator / denominator;
        }
        // Past the piece (a start inside never gets here: there lower stays 0 <= upper).
        if (upper < lower) return Meet::Miss;
    }
    if (inside) return Meet::Inside;
    if (entered < 0) return Meet::Miss;
    fraction = lower;
    normal = enterNormal;
    return Meet::Enter;
}

Meet MeetCircle(Vec2 center, float radius, Vec2 from, Vec2 d, float& fraction, Vec2& normal) {
    if (radius <= kMinCircleRadius) return Meet::Miss;
    Vec2 s = from - center;
    float b = Dot(s, s) - radius * radius;
    if (b <= 0) return Meet::Inside;
    float c = Dot(s, d), rr = Dot(d, d);
    float sigma = c * c - rr * b;
    if (sigma < 0 || rr < 1e-12f) return Meet::Miss;
    float a = -(c + std::sqrt(sigma));
    if (a < 0 || a > rr) return Meet::Miss;
    fraction = a / rr;
    normal = (s + d * fraction).Normalized();
    return Meet::Enter;
}

Meet MeetSegment(Vec2 v1, Vec2 v2, Vec2 from, Vec2 d, float& fraction, Vec2& normal) {
    Vec2 e = v2 - v1;
    if (e.SqrLength() <= kMinSegmentLength * kMinSegmentLength) return Meet::Miss;
    Vec2 nrm = Vec2{e.y, -e.x}.Normalized();
    float numerator = Dot(nrm, v1 - from);
    float denominator = Dot(nrm, d);
    if (denominator == 0) return Meet::Miss;
    float t = numerator / denominator;
    if (t < 0 || t > 1) return Meet::Miss;
    Vec2 q = from + d * t;
    float along = Dot(q - v1, e) / e.SqrLength();
    if (along < 0 || along > 1) return Meet::Miss;
    fraction = t;
    normal = numerator > 0 ? -nrm : nrm;  // facing the particle
    return Meet::Enter;
}

struct Solid {
    Collider* collider = nullptr;
    Handle handle;
    std::vector<ShapePiece> pieces;
    Vec2 lo, hi;  // around every piece
};

// The nearest entry of the segment into the collider's pieces; false when it misses them all
// or starts inside one of them (the collider then lets the particle out).
bool MeetSolid(const Solid& solid, Vec2 from, Vec2 to, float& fraction, Vec2& normal) {
    Vec2 lo{std::min(from.x, to.x), std::min(from.y, to.y)};
    Vec2 hi{std::max(from.x, to.x), std::max(from.y, to.y)};
    if (hi.x < solid.lo.x || lo.x > solid.hi.x || hi.y < solid.lo.y || lo.y > solid.hi.y)
        return false;
    const Vec2 d = to - from;
    bool any = false;
    for (const ShapePiece& piece : solid.pieces) {
        float f = 0;
        Vec2 n;
        Meet meet = Meet::Miss;
        switch (piece.kind) {
            case ShapePiece::Kind::Polygon:
                meet = MeetPolygon(piece.points, from, d, f, n);
                break;
            case ShapePiece::Kind::Circle:
                if (!piece.points.empty())
                    meet = MeetCircle(piece.points[0], piece.radius, from, d, f, n);
                break;
            case ShapePiece::Kind::Segment:
                if (piece.points.size() == 2)
                    meet = MeetSegment(piece.points[0], piece.points[1], from, d, f, n);
                break;
        }
        if (meet == Meet::Inside) return false;
        if (meet == Meet::Enter && (!any || f < fraction)) {
            fraction = f;
            normal = n;
            any = true;
        }
    }
    return any && fraction > 0;
}

void Describe(Collider* c, Solid& s) {
    s.collider = c;
    s.handle = c->handle();
    s.pieces.clear();
    c->GetPieces(c->gameObject()->worldMatrix(), s.pieces);
    bool first = true;
    for (const ShapePiece& piece : s.pieces)
        for (Vec2 p : piece.points) {
            float r = piece.kind == ShapePiece::Kind::Circle ? piece.radius : 0;
            Vec2 a = p - Vec2{r, r}, b = p + Vec2{r, r};
            s.lo = first ? a : Vec2{std::min(s.lo.x, a.x), std::min(s.lo.y, a.y)};
            s.hi = first ? b : Vec2{std::max(s.hi.x, b.x), std::max(s.hi.y, b.y)};
            first = false;
        }
    if (first) s.lo = s.hi = {1e30f, 1e30f};  // no shape: nothing to meet
}

// The solid colliders on the mask in a box, in the order they were made (so that ties go as in
// a world ray cast). Within one fixed step the sprays of a street share one query per mask over
// a wide box: the many sprays of a crowd under fire would otherwise each query the same area.
struct SolidSet {
    uint64_t world = 0;
    long frame = -1;
    float time = 0;
    uint32_t mask = 0;
    Vec2 lo, hi;
    std::vector<Solid> solids;
};

const std::vector<Solid>& SolidsAround(Vec2 lo, Vec2 hi, uint32_t mask) {
    thread_local std::vector<SolidSet> shared;
    thread_local SolidSet own;
    World* world = World::Current();
    const bool inStep = world && world->inFixedStep();
    SolidSet* set = &own;
    Vec2 qlo = lo, qhi = hi;
    if (inStep) {
        std::erase_if(shared, [&](const SolidSet& e) {
            return e.world != world->id() || e.frame != world->frameCount() ||
                   e.time != world->time();
        });
        for (SolidSet& e : shared)
            if (e.mask == mask && e.lo.x <= lo.x && e.lo.y <= lo.y && e.hi.x >= hi.x &&
                e.hi.y >= hi.y)
                return e.solids;
        shared.emplace_back();
        set = &shared.back();
        set->world = world->id();
        set->frame = world->frameCount();
        set->time = world->time();
        set->mask = mask;
        qlo = lo - kSharedReach;
        qhi = hi + kSharedReach;
    }
    set->lo = qlo;
    set->hi = qhi;
    std::vector<Collider*> around = Physics::OverlapBoxAll((qlo + qhi) * 0.5f, qhi - qlo, 0, mask);
    std::erase_if(around, [](const Collider* c) { return c->isTrigger; });
    set->solids.resize(around.size());
    for (size_t k = 0; k < around.size(); ++k) Describe(around[k], set->solids[k]);
    return set->solids;
}

void CastSegments(const std::vector<ParticleSegment>& segments, uint32_t mask,
                  std::vector<ParticleRayHit>& hits) {
    hits.assign(segments.size(), ParticleRayHit{});
    if (segments.empty()) return;
    Vec2 lo = segments[0].from, hi = segments[0].from;
    for (const ParticleSegment& s : segments)
        for (Vec2 p : {s.from, s.to}) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    World* world = World::Current();
    thread_local std::vector<const Solid*> near;
    near.clear();
    for (const Solid& s : SolidsAround(lo, hi, mask)) {
        if (s.hi.x < lo.x || s.lo.x > hi.x || s.hi.y < lo.y || s.lo.y > hi.y) continue;
        // Removed or switched off since the step's query: passed.
        Component* c = world ? world->ComponentAt(s.handle) : s.collider;
        if (c != s.collider || !c->IsActiveAndEnabled()) continue;
        near.push_back(&s);
    }
    if (near.size() > kMaxSharedColliders) {
        for (size_t i = 0; i < segments.size(); ++i)
            if (!CastSegment(segments[i].from, segments[i].to, mask, hits[i])) hits[i] = {};
        return;
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const ParticleSegment& seg = segments[i];
        if ((seg.to - seg.from).SqrLength() <= 1e-14f) continue;
        for (const Solid* s : near) {
            float f = 0;
            Vec2 n;
            if (!MeetSolid(*s, seg.from, seg.to, f, n)) continue;
            if (hits[i].collider && f >= hits[i].fraction) continue;
            hits[i] = {s->collider, seg.from + (seg.to - seg.from) * f, n, f};
        }
    }
}

const bool gInstalled = [] {
    ParticlePhysics::InstallDefault(CastSegment, PointInside, CastSegments);
    return true;
}();

}  // namespace
}  // namespace engine
