#pragma once
// How particles meet colliders: queries that the physics layer answers. The bridge
// (particle_physics_bridge.cpp) installs the physics layer's ray casts and point tests at start;
// tests may install stand-ins and Restore() the physics ones afterwards.
//
// A system casts all its particles' steps at once (CastAll): the physics layer gathers the few
// colliders around the whole spray in one query and tests every step against their shapes, which
// costs a fraction of one world ray cast per particle.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Component;

struct ParticleRayHit {
    Component* collider = nullptr;  // the collider component that was hit
    Vec2 point;
    Vec2 normal;
    float fraction = 0;  // along the segment, 0..1
};

struct ParticleSegment {
    Vec2 from, to;
};

class ParticlePhysics {
  public:
    // The nearest collider on the layer mask that the segment from..to crosses; false for none.
    using SegmentCast =
        std::function<bool(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit)>;
    // Whether the point lies inside the collider (an enabled collider of an active object).
    using PointInside = std::function<bool(const Component* collider, Vec2 point)>;
    // SegmentCast for every segment at once: hits gets one entry per segment, with a null
    // collider where that segment meets nothing.
    using SegmentCastAll =
        std::function<void(const std::vector<ParticleSegment>& segments, uint32_t layerMask,
                           std::vector<ParticleRayHit>& hits)>;

    // A stand-in answers every segment through `cast`, one by one.
    static void Install(SegmentCast cast, PointInside inside);
    // The physics layer's answers: installed at start and put back by Restore().
    static void InstallDefault(SegmentCast cast, PointInside inside, SegmentCastAll castAll);
    static void Restore();
    static bool available();
    static bool Cast(Vec2 from, Vec2 to, uint32_t layerMask, ParticleRayHit& hit);
    static void CastAll(const std::vector<ParticleSegment>& segments, uint32_t layerMask,
                        std::vector<ParticleRayHit>& hits);
    static bool Inside(const Component* collider, Vec2 point);
};

}  // namespace engine
