#pragma once
// A weapon's fire trigger: limbs that enter it take the weapon's hit and may catch fire, up to
// `burningLimit` fires until the counter resets `resetAfterBurning` seconds after the last one.
#include "engine/core/component.h"

namespace deadlanes {

class BodyPartFire;
class Weapon;

class BodyPartBurner : public engine::Component {
    DL_COMPONENT(BodyPartBurner)
  public:
    float burningdamage = 1;
    float burningChance = 0;
    int burningLimit = 0;
    float resetAfterBurning = 0;
    float checkRadius = 0;
    engine::Ref<Weapon> weapon;
    engine::Ref<engine::GameObject> fire;  // template carrying a BodyPartFire
    int burningCount = 0;
    float resetTime = 0;

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace deadlanes
