/*
 * Waits for a player-tagged collider, then makes one zombie per due fixed step from its template
 * list. OnStarted looks up the player, OnTriggerEnter opens the gate, and OnFixedUpdate releases
 * copies until deployedCount reaches the end of the list.
 */
#include "bodies/zombie_deployer.h"
#include "bodies/body.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "hazards/ground.h"
#include "player/player.h"

#include "bodies/zombie.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieDeployer, void)

void ZombieDeployer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("zombies", zombies);
    v("interval", interval, engine::Between(0, 3600));
    v("deployed", deployed);
    v("deployedCount", deployedCount);
    v("deployable", deployable);
    v("nextDeployTime", nextDeployTime);
}

void ZombieDeployer::OnStarted() {
    if (engine::GameObject* tagged = engine::World::Current()->FindWithTag("Player"))
        player = tagged->GetComponent<Player>();
}

void ZombieDeployer::OnTriggerEnter(engine::Collider* other) {
    if (other && other->gameObject()->CompareTag("Player")) deployable = true;
}

void ZombieDeployer::OnFixedUpdate() {
    const float now = engine::Time::time();
    // With nextDeployTime still 0, the first zombie comes on the first step after the player
    // enters. At interval 2 and an entry at 10 s, the next ones follow at about 12 s and 14 s.
    if (!deployable || deployed || nextDeployTime > now) return;
    if (Ground::groundColliders.empty() || deployedCount >= static_cast<int>(zombies.size()))
        return;
    engine::GameObject* lane =
        Ground::groundColliders[engine::Random::Range(
                                    0, static_cast<int>(Ground::groundColliders.size()))]
            .get();
    Zombie* prefab = zombies[static_cast<size_t>(deployedCount)].get();
    Player* p = player.get();
    if (lane && prefab) {
        float x = (p ? p->gameObject()->position().x : gameObject()->position().x) + 12;
        engine::GameObject* copy =
            engine::Instantiate(prefab->gameObject(), engine::Vec3(x, lane->position().y, 0), 0);
        if (Zombie* z = copy->GetComponent<Zombie>()) {
            z->player = p;
            // The body's colliders take the layer of the lane it was placed on.
            if (Body* b = z->body.get()) b->SetColliderLayer(lane->layer());
        }
    }
    // Counted even when the lane or the template is null, so an empty slot costs one interval
    // instead of holding up the rest.
    deployedCount += 1;
    nextDeployTime = now + interval;
    if (deployedCount >= static_cast<int>(zombies.size())) deployed = true;
}

}  // namespace deadlanes
