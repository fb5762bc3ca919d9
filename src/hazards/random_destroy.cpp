#include "hazards/random_destroy.h"

#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(RandomDestroy, void)

void RandomDestroy::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("chance", chance, Between(0, 1));
}

void RandomDestroy::OnCreated() {
    // The draw comes from [0, 1] with both ends possible, so "chance > draw" alone would keep an
    // object with chance 1 on a draw of exactly 1; a chance of 1 or more always removes it.
    float draw = Random::Value();
    if (chance > draw || chance >= 1) gameObject()->world().Destroy(gameObject());
}

}  // namespace deadlanes
