#pragma once
// How particles meet colliders: two queries that the physics layer answers. The bridge
// (particle_physics_bridge.cpp) installs the physics layer's ray casts and point tests at start;
// tests may install stand-ins and Restore() the physics ones afterwards.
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
    using SegmentCast =
        std::function<bool(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit)>;
    // Whether the point lies inside the collider (an enabled collider of an active object).
    using PointInside = std::function<bool(const Component* collider, Vec2 point)>;

    static void Install(SegmentCast cast, PointInside inside);
    // The physics layer's answers: installed at start and put back by Restore().
    static void InstallDefault(SegmentCast cast, PointInside inside);
    static void Restore();
    static bool available();
    static bool Cast(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit);
    static bool Inside(const Component* collider, Vec2 point);
};

}  // namespace engine
