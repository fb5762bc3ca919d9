#include "hazards/stun_explosion.h"

#include "bodies/zombie.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(StunExplosion, void)

void StunExplosion::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("minStunTime", minStunTime, Between(0, 60));
    v("maxStunTime", maxStunTime, Between(0, 60));
}

// Only the component goes: the flash it sits on stays as long as its template lets it.
void StunExplosion::OnCreated() {
    gameObject()->world().Destroy(this, 0.2f);
}

void StunExplosion::OnTriggerEnter(Collider* other) {
    if (!other) return;
    if (Zombie* zombie = other->gameObject()->GetComponent<Zombie>())
        zombie->flummoxUntil = Time::time() + Random::Range(minStunTime, maxStunTime);
}

}  // namespace deadlanes
