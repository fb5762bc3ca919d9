#include "bodies/zombie_attractor.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieAttractor, void)

void ZombieAttractor::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("attractChance", attractChance);
    v("attractInterval", attractInterval);
    v("forHuman", forHuman);
    v("forDog", forDog);
}

void ZombieAttractor::RegisterMethods(engine::MethodTable<ZombieAttractor>& m) {
    m.Add("AttractZombies", &ZombieAttractor::AttractZombies);
}

void ZombieAttractor::OnCreated() {}
void ZombieAttractor::OnDisabled() {}
void ZombieAttractor::OnDestroyed() {}
void ZombieAttractor::AttractZombies() {}
void ZombieAttractor::ReleaseZombies() {}

}  // namespace deadlanes
