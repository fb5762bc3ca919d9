/*
 * Slows zombies by keeping a count of barriers on the zombie itself, shared by all barriers:
 * entering raises it and sets the body's speed, and the last exit restores that speed.
 */
#include "tools/spike_barrier.h"

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/sorting_group.h"
#include "tools/lane_sorting.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(SpikeBarrier, void)

void SpikeBarrier::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("speed", speed, Between(0, 100));
    v("front", front);
}

namespace {
// The zombie of a collider tagged "Zombie" that has a body, or nullptr.
Zombie* SlowedZombie(Collider* other) {
    if (!other || other->gameObject()->tag() != "Zombie") return nullptr;
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    return zombie && zombie->body ? zombie : nullptr;
}
}  // namespace

void SpikeBarrier::OnTriggerEnter(Collider* other) {
    Zombie* zombie = SlowedZombie(other);
    if (!zombie) return;
    ++zombie->spikeCount;
    // Starts from realSpeed, not the current speed: at 0.5, a zombie of speed 2 gets 1, and a
    // second such barrier sets 1 again.
    zombie->body->speed = speed * zombie->realSpeed;
}

void SpikeBarrier::OnTriggerExit(Collider* other) {
    Zombie* zombie = SlowedZombie(other);
    if (!zombie) return;
    if (--zombie->spikeCount > 0) return;
    // Stops an unmatched exit from leaving a negative count behind.
    zombie->spikeCount = 0;
    zombie->body->speed = zombie->realSpeed;
}

void SpikeBarrier::OnUpdate() {
    SortInFrontOfLane(front.get(), gameObject()->position().y);
}

}  // namespace deadlanes
