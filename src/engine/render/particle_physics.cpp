/*
 * Holds the collision queries for particles as replaceable functions and forwards each call to the
 * installed one. The defaults are remembered separately, so Restore can bring them back after
 * Install has put others in place.
 */
#include "engine/render/particle_physics.h"

namespace engine {
namespace {
// A function-local static is built on first use, so a static initialiser in another file can
// install functions at any point during start-up.
ParticlePhysics::SegmentCast& CastFn() {
    static ParticlePhysics::SegmentCast f;
    return f;
}
ParticlePhysics::PointInside& InsideFn() {
    static ParticlePhysics::PointInside f;
    return f;
}
ParticlePhysics::SegmentCastAll& CastAllFn() {
    static ParticlePhysics::SegmentCastAll f;
    return f;
}
struct Defaults {
    ParticlePhysics::SegmentCast cast;
    ParticlePhysics::PointInside inside;
    ParticlePhysics::SegmentCastAll castAll;
};
Defaults& D() {
    static Defaults d;
    return d;
}
}  // namespace

void ParticlePhysics::InstallDefault(SegmentCast cast, PointInside inside, SegmentCastAll castAll) {
    D() = {cast, inside, castAll};
    Restore();
}

void ParticlePhysics::Restore() {
    Install(D().cast, D().inside);
    CastAllFn() = D().castAll;
}

void ParticlePhysics::Install(SegmentCast cast, PointInside inside) {
    CastFn() = std::move(cast);
    InsideFn() = std::move(inside);
    // Without this, CastAll would go on using the previous batch function instead of the new cast.
    // Restore therefore sets the batch function after calling Install.
    CastAllFn() = nullptr;
}

bool ParticlePhysics::available() {
    return static_cast<bool>(CastFn());
}

bool ParticlePhysics::Cast(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit) {
    return CastFn() ? CastFn()(from, to, layerMask, hit) : false;
}

void ParticlePhysics::CastAll(const std::vector<ParticleSegment>& segments, uint32_t layerMask,
                              std::vector<ParticleRayHit>& hits) {
    if (CastAllFn()) {
        CastAllFn()(segments, layerMask, hits);
        return;
    }
    hits.assign(segments.size(), ParticleRayHit{});
    // A failed cast may have written to its entry, so the entry is reset.
    for (size_t i = 0; i < segments.size(); ++i)
        if (!Cast(segments[i].from, segments[i].to, layerMask, hits[i])) hits[i] = {};
}

bool ParticlePhysics::Inside(const Component* collider, Vec2 point) {
    return InsideFn() ? InsideFn()(collider, point) : false;
}

}  // namespace engine
