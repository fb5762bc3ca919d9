#include "bodies/zombie_deployer.h"

#include "bodies/zombie.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieDeployer, void)

void ZombieDeployer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("zombies", zombies);
    v("interval", interval);
    v("deployed", deployed);
    v("deployedCount", deployedCount);
    v("deployable", deployable);
    v("nextDeployTime", nextDeployTime);
}

void ZombieDeployer::OnStarted() {}
void ZombieDeployer::OnTriggerEnter(engine::Collider*) {}
void ZombieDeployer::OnFixedUpdate() {}

}  // namespace deadlanes
