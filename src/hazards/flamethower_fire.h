#pragma once
// One flame of a flamethrower's stream: a small trigger flying from the muzzle. Every limb it
// touches flashes and takes the weapon's hit, and one that can burn may catch fire; after setting
// a limb alight (or failing to) the flame may be spent on it, else it flies on to the next.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class Weapon;

class FlamethowerFire : public engine::Component {
    DL_COMPONENT(FlamethowerFire)
  public:
    engine::Ref<Weapon> weapon;
    engine::Ref<engine::GameObject> fire;   // template carrying a BodyPartFire
    engine::Ref<engine::GameObject> burst;  // particle flash where the flame meets a limb, or none
    float damage = 1;
    float passChance = 0.5f;
    float fireChance = 0.5f;

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace deadlanes
