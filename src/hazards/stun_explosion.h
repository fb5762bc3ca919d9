#pragma once
// A damage-free blast (a flash-bang): every zombie it touches in its first 0.2 s is stunned for a
// random time between minStunTime and maxStunTime.
#include "engine/core/component.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class StunExplosion : public engine::Component {
    DL_COMPONENT(StunExplosion)
  public:
    float minStunTime = 1;
    float maxStunTime = 2;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace deadlanes
