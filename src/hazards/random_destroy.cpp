#include "hazards/random_destroy.h"

#include "engine/core/random.h"
#include "engine/core/world.h"

using namespace engine;

DL_REGISTER_COMPONENT(RandomDestroy, void)

void RandomDestroy::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("chance", chance);
}

void RandomDestroy::OnCreated() {
    if (chance > Random::Value()) gameObject()->world().Destroy(gameObject());
}
