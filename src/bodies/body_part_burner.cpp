/*
 * Hits each limb that enters the trigger with the weapon, then decides separately whether to set
 * it alight. The fire is a copy of a template parented to the limb, and the limb's onFire link
 * keeps it from being lit twice.
 */
#include "bodies/body_part_burner.h"

#include <cmath>
#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "player/player.h"
#include "weapons/weapon.h"

#include "bodies/body_part_fire.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPartBurner, void)

void BodyPartBurner::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("burningdamage", burningdamage, engine::Between(0, 100000));
    v("burningChance", burningChance, engine::Between(0, 1));
    v("burningLimit", burningLimit, engine::Between(0, 100000));
    v("resetAfterBurning", resetAfterBurning);
    v("checkRadius", checkRadius, engine::Between(0, 100));
    v("weapon", weapon);
    v("fire", fire);
    v("burningCount", burningCount);
    v("resetTime", resetTime);
}

void BodyPartBurner::OnTriggerEnter(engine::Collider* other) {
    CampaignGame* game = CampaignGame::Instance();
    Player* player = game ? game->player.get() : nullptr;
    BodyPart* part = other ? other->gameObject()->GetComponent<BodyPart>() : nullptr;
    if (!player || !part) return;
    Body* body = part->body.get();
    Zombie* zombie = body ? body->zombie.get() : nullptr;
    // Only the height difference to the player counts, and a checkRadius of 0 turns the test off.
    if (checkRadius > 0 && zombie &&
        std::fabs(zombie->gameObject()->position().y - player->gameObject()->position().y) >
            checkRadius)
        return;
    // The zero contact point makes Struck deal damage without sound or blood. The hit comes before
    // the fire limit, so limbs are still hurt when no more fires may start.
    if (Weapon* w = weapon.get()) part->Struck(w, engine::Vec2(1, 0), engine::Vec2(0, 0));
    const float now = engine::Time::time();
    // With a limit of 3 and a reset of 2 seconds, a third fire lit at 10 s blocks new ones until
    // 12 s.
    if (resetTime <= now) burningCount = 0;
    if (part->onFire || part->damageRatio < 1 || burningCount >= burningLimit) return;
    engine::GameObject* prefab = fire.get();
    if (!prefab || !(burningChance >= engine::Random::Value())) return;
    engine::GameObject* copy = engine::Instantiate(prefab, part->gameObject());
    copy->SetLocalPosition(engine::Vec3(0, 0, 0));
    BodyPartFire* started = copy->GetComponent<BodyPartFire>();
    // The link is set here because the fire's OnStarted plays its sound through it.
    part->onFire = started;
    if (started) started->damage = burningdamage;
    burningCount += 1;
    resetTime = now + resetAfterBurning;
}

}  // namespace deadlanes
