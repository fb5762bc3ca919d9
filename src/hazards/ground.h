#pragma once
// The street's ground lanes. When created it lays out groundTotal copies of the lane template
// below itself, lane 1 nearest, each on its own "Ground<n>" layer; the bodies that walk a lane
// put their limbs groundTotal layers higher, so a ragdoll rests on its own lane only.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/per_world.h"

namespace deadlanes {

class Ground : public engine::Component {
    DL_COMPONENT(Ground)
  public:
    // The body layers 24-31: what shots, arrows and muzzle fire hit.
    static uint32_t shootableLayerMask;
    // Number of lanes; also the distance between a lane's ground layer and its body layer.
    static int groundTotal;
    // Depth of the street over which the lanes are spread.
    static float groundHeight;
    // The lane objects of the current scene, lane 1 first (a new world starts without lanes).
    static inline engine::PerWorld<std::vector<engine::Ref<engine::GameObject>>> groundColliders;

    engine::Ref<engine::GameObject> groundColliderTemplate;  // one lane's ground (children allowed)

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;

    // The lane (its place in groundColliders) whose ground lies nearest the height y, -1
    // without lanes: where a body that stands at y belongs.
    static int NearestLane(float y);
};

}  // namespace deadlanes
