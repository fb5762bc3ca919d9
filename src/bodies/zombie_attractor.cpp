#include "bodies/zombie_attractor.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieAttractor, void)

void ZombieAttractor::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("attractChance", attractChance, engine::Between(0, 1));
    v("attractInterval", attractInterval, engine::Between(0, 3600));
    v("forHuman", forHuman);
    v("forDog", forDog);
}

void ZombieAttractor::RegisterMethods(engine::MethodTable<ZombieAttractor>& m) {
    m.Add("AttractZombies", &ZombieAttractor::AttractZombies);
}

void ZombieAttractor::OnCreated() {
    InvokeRepeating("AttractZombies", attractInterval, attractInterval);
}

void ZombieAttractor::AttractZombies() {
    // A lure that is switched off (its object or the component) takes nobody: it let its
    // zombies go when it was switched off, and zombies arriving later stay with the player.
    if (!IsActiveAndEnabled()) return;
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    for (auto& ref : game->zombies) {
        Zombie* z = ref.get();
        if (!z) continue;
        if (z->isDog != forDog || !(z->isDog || forHuman)) continue;
        if (!(z->randomSeed < attractChance) || z->tmpTarget) continue;
        z->tmpTarget = gameObject();
    }
}

void ZombieAttractor::ReleaseZombies() {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    for (auto& ref : game->zombies)
        if (Zombie* z = ref.get(); z && z->tmpTarget.get() == gameObject()) z->tmpTarget = nullptr;
}

void ZombieAttractor::OnDisabled() {
    ReleaseZombies();
}
void ZombieAttractor::OnDestroyed() {
    ReleaseZombies();
}

}  // namespace deadlanes
