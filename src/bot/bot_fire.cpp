#include "bot/bot_fire.h"

#include <cmath>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/game_object.h"

namespace deadlanes {

namespace {
// A bottle lands about five metres ahead and its patch reaches two lanes either way.
constexpr int kMolotovCrowd = 3;
constexpr float kCrowdFrom = 3, kCrowdTo = 8, kCrowdAcross = 0.55f;
}  // namespace

bool FireWatch::WaitsForCrowd(const std::string& item, CampaignGame& game, engine::Vec3 from) {
    if (item != "Molotov") return false;
    int close = 0;
    for (auto& ref : game.zombies) {
        Zombie* z = ref.get();
        if (!z || !z->body || z->body->isDead || !z->gameObject()->activeInHierarchy()) continue;
        const engine::Vec3 at = z->gameObject()->position();
        close += at.x - from.x >= kCrowdFrom && at.x - from.x <= kCrowdTo &&
                 std::fabs(at.y - from.y) <= kCrowdAcross;
    }
    return close < kMolotovCrowd;
}

void FireWatch::Step(CampaignGame& game) {
    for (auto& ref : game.zombies)
        if (Zombie* z = ref.get(); z && z->body && !z->body->isDead)
            alive_.emplace(ref.handle().Key(), ref);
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
