#pragma once
// How particles meet colliders: two queries that the physics layer answers. The render layer does
// not depend on physics; the physics bridge (particle_physics_bridge.cpp) installs these at start,
// and tests may install their own.
#include <cstdint>
#include <functional>

#include "engine/core/math.h"

namespace engine {

class Component;

struct ParticleRayHit {
    Component* collider = nullptr;  // the collider component that was hit
    Vec2 point;
    Vec2 normal;
    float fraction = 0;  // along the segment, 0..1
};

class ParticlePhysics {
public:
    // The nearest collider on the layer mask that the segment from..to crosses; false for none.
    using SegmentCast = std::function<bool(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit)>;
    // Whether the point lies inside the collider (an enabled collider of an active object).
    using PointInside = std::function<bool(const Component* collider, Vec2 point)>;

    static void Install(SegmentCast cast, PointInside inside);
    static bool available();
    static bool Cast(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit);
    static bool Inside(const Component* collider, Vec2 point);
};

}  // namespace engine
