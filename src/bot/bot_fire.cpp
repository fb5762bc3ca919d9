#include "bot/bot_fire.h"

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"

namespace deadlanes {

namespace {
constexpr int kMolotovCrowd = 3;
}  // namespace

bool FireWatch::WaitsForCrowd(const std::string& item, int close) {
    return item == "Molotov" && close < kMolotovCrowd;
}

void FireWatch::Step(CampaignGame& game) {
    for (auto& ref : game.zombies)
        if (Zombie* z = ref.get(); z && z->body && !z->body->isDead) alive_.emplace(z, ref);
    for (auto it = alive_.begin(); it != alive_.end();) {
        Zombie* z = it->second.get();
        Body* body = z ? z->body.get() : nullptr;
        if (z && body && !body->isDead) {
            ++it;
            continue;
        }
        // A fire on any of its limbs marks the zombie for good; one that died with it burned. (A
        // dead body lets go of its components, so a zombie without one has died.)
        if (z && z->isBurning) ++burned_;
        it = alive_.erase(it);
    }
}

}  // namespace deadlanes
