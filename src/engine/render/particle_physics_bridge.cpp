// Particles collide through the physics layer: the nearest solid collider a particle's step
// crosses on the mask (particles pass through triggers, as the trigger module handles those),
// and point-inside tests for the trigger module's colliders.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_physics.h"

namespace engine {
namespace {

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

const bool gInstalled = [] {
    ParticlePhysics::InstallDefault(CastSegment, PointInside);
    return true;
}();

}  // namespace
}  // namespace engine
