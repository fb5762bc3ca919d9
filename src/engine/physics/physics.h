#pragma once
// Queries of the current world's physics: rays, circle casts and overlaps over a layer mask.
// Every collider on the mask counts, triggers included. Results see the bodies as the last
// physics step left them (and colliders made since); SyncTransforms brings them up to date.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the collider's body; nullptr when static
    Vec2 point;                      // where the ray (or the cast circle's edge) meets the shape
    Vec2 normal;                     // the shape's surface normal there
    float distance = 0;
    float fraction = 0;  // distance / the query's length
    GameObject* gameObject() const;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics {
  public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);  // all but "IgnoreRaycast"
    static constexpr float kMaxDistance = 100000.0f;

    // Every collider the ray meets within distance, nearest first. A ray starting inside a
    // shape hits it at distance 0.
    static std::vector<RaycastHit> RaycastAll(Vec2 origin, Vec2 direction,
                                              float distance = kMaxDistance,
                                              uint32_t layerMask = kDefaultRaycastLayers);
    static RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance = kMaxDistance,
                              uint32_t layerMask = kDefaultRaycastLayers);
    // A circle swept along direction. Shapes the circle overlaps where it starts are hit at
    // distance 0; with no direction (or distance 0) those are all it finds.
    static std::vector<RaycastHit> CircleCastAll(Vec2 origin, float radius, Vec2 direction,
                                                 float distance = kMaxDistance,
                                                 uint32_t layerMask = kDefaultRaycastLayers);
    static RaycastHit CircleCast(Vec2 origin, float radius, Vec2 direction,
                                 float distance = kMaxDistance,
                                 uint32_t layerMask = kDefaultRaycastLayers);
    // Colliders overlapping a shape, in the order they were made.
    static std::vector<Collider*> OverlapCircleAll(Vec2 center, float radius,
                                                   uint32_t layerMask = kDefaultRaycastLayers);
    static Collider* OverlapCircle(Vec2 center, float radius,
                                   uint32_t layerMask = kDefaultRaycastLayers);
    static std::vector<Collider*> OverlapPointAll(Vec2 point,
                                                  uint32_t layerMask = kDefaultRaycastLayers);
    static Collider* OverlapPoint(Vec2 point, uint32_t layerMask = kDefaultRaycastLayers);
    static std::vector<Collider*> OverlapBoxAll(Vec2 center, Vec2 size, float angle,
                                                uint32_t layerMask = kDefaultRaycastLayers);

    static Vec2 gravity();
    static void SetGravity(Vec2 g);
    // Pushes moved objects, changed shapes and layers into the simulation now.
    static void SyncTransforms();

    // Layers: a mask from layer names (unknown names are skipped), and the collision matrix.
    static uint32_t GetMask(std::initializer_list<std::string> layerNames);
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    // A group no body of the current world has yet (Rigidbody::SetCollisionGroup); 0 without one.
    static int NewCollisionGroup();
    static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace engine
