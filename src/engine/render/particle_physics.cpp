#include "engine/render/particle_physics.h"

namespace engine {
namespace {
ParticlePhysics::SegmentCast& CastFn() {
    static ParticlePhysics::SegmentCast f;
    return f;
}
ParticlePhysics::PointInside& InsideFn() {
    static ParticlePhysics::PointInside f;
    return f;
}
struct Defaults {
    ParticlePhysics::SegmentCast cast;
    ParticlePhysics::PointInside inside;
};
Defaults& D() {
    static Defaults d;
    return d;
}
}  // namespace

void ParticlePhysics::InstallDefault(SegmentCast cast, PointInside inside) {
    D() = {cast, inside};
    Install(std::move(cast), std::move(inside));
}

void ParticlePhysics::Restore() {
    Install(D().cast, D().inside);
}

void ParticlePhysics::Install(SegmentCast cast, PointInside inside) {
    CastFn() = std::move(cast);
    InsideFn() = std::move(inside);
}

bool ParticlePhysics::available() {
    return static_cast<bool>(CastFn());
}

bool ParticlePhysics::Cast(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit) {
    return CastFn() ? CastFn()(from, to, layerMask, hit) : false;
}

bool ParticlePhysics::Inside(const Component* collider, Vec2 point) {
    return InsideFn() ? InsideFn()(collider, point) : false;
}

}  // namespace engine
