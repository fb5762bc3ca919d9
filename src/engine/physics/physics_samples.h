#pragma once
// Sample scenes shared by the physics tests and the benchmark, so what is measured can also be
// checked and watched: a ragdoll of 11 limbs and 10 hinges nested like a zombie's, and a street
// of eight ground lanes made without content.
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"

namespace engine {

class GameObject;
class World;

struct LimbSpec {
    const char* name;
    int parent;   // index into the list; -1 for the root
    Vec2 joint;   // where the limb hangs, in its parent's space (the root: its position)
    Vec2 center;  // the box's centre in the limb's own space
    Vec2 size;
    float lower, upper;  // hinge limits in degrees
    float mass;
};

class PhysicsSamples {
  public:
    static constexpr float kLaneStep = 2.5f / 9.0f;  // the street's depth spread over eight lanes

    static const std::vector<LimbSpec>& RagdollLimbs();
    // A ragdoll standing with its feet at `feet`, every limb on `layer`.
    static GameObject* BuildRagdoll(World& world, Vec2 feet, int layer,
                                    BodyType type = BodyType::Dynamic);
    // Eight thin static lanes below `origin` (lane n at y - n * kLaneStep) on layers 16-23.
    static std::vector<GameObject*> BuildLanes(World& world, Vec2 origin, float width);
};

}  // namespace engine
