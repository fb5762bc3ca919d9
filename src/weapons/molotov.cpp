#include "weapons/molotov.h"

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "hazards/ground.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Molotov, void)

void Molotov::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("fire", fire);
    v("shatter", shatter);
    v("broken", broken);
}

void Molotov::OnCollisionEnter(const Collision&) {
    Break();
}

float Molotov::LaneSurface(int layer, float fallback) {
    // A thrown bottle flies on its lane's body layer (it meets that lane's street and walkers);
    // the lane's ground layer names the lane as well.
    const auto& lanes = Ground::groundColliders.get();
    int lane = layer - Layers::NameToLayer("Ground1");
    if (lane >= Ground::groundTotal) lane -= Ground::groundTotal;
    if (lane < 0 || lane >= static_cast<int>(lanes.size())) return fallback;
    GameObject* ground = lanes[static_cast<size_t>(lane)].get();
    return ground ? ground->position().y : fallback;
}

void Molotov::Break() {
    if (broken) return;
    broken = true;
    GameObject* self = gameObject();
    World& world = self->world();
    const Vec3 at = self->position();
    if (GameObject* glass = shatter.get()) world.Instantiate(glass, at, 0)->SetActive(true);
    // Broken on a zombie or on the road, the fuel runs down onto the street of the bottle's lane.
    if (GameObject* patch = fire.get())
        world.Instantiate(patch, Vec3(at.x, LaneSurface(self->layer(), at.y), 0), 0)
            ->SetActive(true);
    world.Destroy(self);
}

}  // namespace deadlanes
