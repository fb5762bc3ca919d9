/*
 * Builds two scenes through the ordinary object and component calls: a jointed ragdoll from a
 * table of limbs, and a stack of static ground lanes. Nothing is simulated here; the components
 * wait for the physics world to build them.
 */
#include "engine/physics/physics_samples.h"

#include <string>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/hinge_joint.h"

namespace engine {

const std::vector<LimbSpec>& PhysicsSamples::RagdollLimbs() {
    // A limb's parent must stand earlier in the list, and inserting a row shifts the indices after
    // it. Joints add up along the chain: the head hangs at 0.98 + 0.08 + 0.5 = 1.56 above the
    // feet.
    static const std::vector<LimbSpec> limbs = {
        {"Pelvis", -1, {0, 0.98f}, {0, 0}, {0.3f, 0.2f}, 0, 0, 8},
        {"ChestRb", 0, {0, 0.08f}, {0, 0.25f}, {0.34f, 0.5f}, -20, 30, 12},
        {"HeadRb", 1, {0, 0.5f}, {0, 0.13f}, {0.24f, 0.26f}, -30, 30, 4},
        {"LeftUpperArm", 1, {-0.05f, 0.45f}, {0, -0.15f}, {0.1f, 0.32f}, -90, 150, 2},
        {"LeftLowerArm", 3, {0, -0.3f}, {0, -0.14f}, {0.09f, 0.3f}, -140, 0, 1.5f},
        {"RightUpperArm", 1, {0.05f, 0.45f}, {0, -0.15f}, {0.1f, 0.32f}, -90, 150, 2},
        {"RightLowerArm", 5, {0, -0.3f}, {0, -0.14f}, {0.09f, 0.3f}, -140, 0, 1.5f},
        {"LeftThighRb", 0, {-0.08f, -0.05f}, {0, -0.2f}, {0.13f, 0.42f}, -90, 40, 5},
        {"CalfRb", 7, {0, -0.4f}, {0, -0.2f}, {0.11f, 0.42f}, 0, 140, 3},
        {"RightThighRb", 0, {0.08f, -0.05f}, {0, -0.2f}, {0.13f, 0.42f}, -90, 40, 5},
        {"RightCalfRb", 9, {0, -0.4f}, {0, -0.2f}, {0.11f, 0.42f}, 0, 140, 3},
    };
    return limbs;
}

GameObject* PhysicsSamples::BuildRagdoll(World& world, Vec2 feet, int layer, BodyType type) {
    const auto& limbs = RagdollLimbs();
    std::vector<GameObject*> made;
    for (const LimbSpec& spec : limbs) {
        GameObject* parent = spec.parent >= 0 ? made[static_cast<size_t>(spec.parent)] : nullptr;
        GameObject* o = world.CreateObject(spec.name, parent);
        o->SetLayer(layer);
        o->SetTag("Body");
        // Only the root takes the feet position; the other limbs inherit it through their parents.
        o->SetLocalPosition(parent ? spec.joint : feet + spec.joint);
        auto* rb = o->AddComponent<Rigidbody>();
        rb->SetBodyType(type);
        rb->SetMass(spec.mass);
        auto* box = o->AddComponent<BoxCollider>();
        box->size = spec.size;
        box->offset = spec.center;
        // The hinge counts its angles from the pose in which it is first made, so this upright
        // pose is zero for the limits.
        if (parent) {
            auto* hinge = o->AddComponent<HingeJoint>();
            hinge->connectedBody = parent->GetComponent<Rigidbody>();
            hinge->useLimits = true;
            hinge->lowerAngle = spec.lower;
            hinge->upperAngle = spec.upper;
        }
        made.push_back(o);
    }
    return made.front();
}

std::vector<GameObject*> PhysicsSamples::BuildLanes(World& world, Vec2 origin, float width) {
    std::vector<GameObject*> lanes;
    for (int n = 1; n <= 8; ++n) {
        GameObject* lane = world.CreateObject("Lane" + std::to_string(n));
        lane->SetTag("Ground");
        // Lane 1 gets layer 16 and lies about 0.28 below the origin; lane 8 gets layer 23, about
        // 2.22 below.
        lane->SetLayer(15 + n);
        lane->SetPosition(Vec2(origin.x, origin.y - kLaneStep * static_cast<float>(n)));
        // With no Rigidbody on the lane or above it, the collider gets a static body of its own.
        auto* box = lane->AddComponent<BoxCollider>();
        box->size = {width, 0.12f};
        box->offset = {0, -0.06f};  // the top edge is the lane's surface
        lanes.push_back(lane);
    }
    return lanes;
}

}  // namespace engine
