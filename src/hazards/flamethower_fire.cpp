#include "hazards/flamethower_fire.h"

#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_bursts.h"
#include "hazards/burning_area.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(FlamethowerFire, void)

void FlamethowerFire::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("weapon", weapon);
    v("fire", fire);
    v("burst", burst);
    v("damage", damage, Between(0, 100000));
    v("passChance", passChance, Between(0, 1));
    v("fireChance", fireChance, Between(0, 1));
}

void FlamethowerFire::OnTriggerEnter(Collider* other) {
    BodyPart* part = other ? other->gameObject()->GetComponent<BodyPart>() : nullptr;
    if (!part) return;
    World& world = gameObject()->world();
    // A stream into a crowd flashes on many limbs at once: the flashes share their copies.
    if (GameObject* flash = burst.get()) ParticleBursts::Play(flash, gameObject()->position());
    if (part->isFireproof) return;
    // The hit has no contact point: its damage and the knockback, no sound or blood (and a hit
    // that leaves nothing of the body's health kills it quietly).
    if (Weapon* w = weapon.get()) part->Struck(w, Vec2(1, 0), Vec2(0, 0));
    if (part->onFire || part->damageRatio < 1) return;
    if (fireChance > Random::Value()) BurningArea::Ignite(*part, fire.get(), damage);
    if (passChance < Random::Value()) world.Destroy(gameObject());
}

}  // namespace deadlanes
