/*
 * Hands the world one timed removal when the object starts, reading life at that moment; nothing
 * counts down here.
 */
#include "hazards/destroy_after.h"

#include "engine/core/world.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(DestroyAfter, void)

void DestroyAfter::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("life", life, Between(0, 3600));
}

void DestroyAfter::OnStarted() {
    gameObject()->world().Destroy(gameObject(), life);
}

}  // namespace deadlanes
