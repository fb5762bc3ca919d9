#pragma once
// The banana: the player eats it when it is thrown (in the campaign it heals), and its peel lies
// on the street where standing zombies slip and fall, until it has tripped `max` of them.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class Banana : public engine::Component {
    DL_COMPONENT(Banana)
  public:
    engine::Ref<engine::Collider> col;  // its solid collider, off once the peel settles
    int max = 1;                        // zombies it can trip
    int count = 0;                      // zombies tripped

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Banana>& m);
    void OnCreated() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Initialize();
    // The health after eating a banana: +20% of the maximum + 10, never above the maximum.
    static float HealthAfterEating(float health, float maxHealth);
};

}  // namespace deadlanes
