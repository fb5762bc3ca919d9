/*
 * Lays out the street's lanes at creation and finds the lane nearest a height. OnCreated refills
 * the per-world list that NearestLane searches, so the lane count and spacing in force at creation
 * decide the layout.
 */
#include "hazards/ground.h"

#include <cmath>
#include <string>

#include "engine/core/layers.h"
#include "engine/core/world.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Ground, void)

uint32_t Ground::shootableLayerMask = 0xff000000u;
int Ground::groundTotal = 8;
float Ground::groundHeight = 2.5f;

void Ground::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("groundColliderTemplate", groundColliderTemplate);
}

int Ground::NearestLane(float y) {
    int nearest = -1;
    float best = 0;
    for (size_t i = 0; i < groundColliders.size(); ++i)
        if (GameObject* lane = groundColliders[i].get()) {
            float d = std::abs(lane->position().y - y);
            // The strict comparison gives a tie to the lower index.
            if (nearest < 0 || d < best) {
                nearest = static_cast<int>(i);
                best = d;
            }
        }
    return nearest;
}

void Ground::OnCreated() {
    groundColliders.clear();  // a new scene starts with no lanes
    GameObject* lane = groundColliderTemplate.get();
    if (!lane) return;
    GameObject* self = gameObject();
    World& world = self->world();
    // One extra step leaves a margin at both edges: 2.5 / 9 is about 0.278, so lane 1 lies 0.278
    // below the origin and lane 8 about 2.22.
    float step = groundHeight / static_cast<float>(groundTotal + 1);
    Vec3 origin = self->position();
    for (int n = 1; n <= groundTotal; ++n) {
        GameObject* copy = world.Instantiate(lane, self);
        copy->SetPosition(Vec3(origin.x, origin.y - step * static_cast<float>(n), 0));
        int layer = Layers::NameToLayer("Ground" + std::to_string(n));
        // Without a layer of that name the copy keeps the layer it came with.
        if (layer >= 0) {
            copy->SetLayer(layer);
            for (GameObject* child : copy->children()) child->SetLayer(layer);
        }
        groundColliders->emplace_back(copy);
    }
}

}  // namespace deadlanes
