/*
 * Watches the linked weapon's ammo on every update and answers an empty magazine with a single
 * random roll, which may schedule Explosion by its registered name. The triggered flag links one
 * update to the next: it is set once the roll is made, whatever the result, and cleared when
 * rounds are back.
 */
#include "weapons/m1911cm.h"

#include <algorithm>

#include "data/do.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "player/player.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(M1911CM, void)

void M1911CM::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("weapon", weapon);
    v("audiosource", audiosource);
    v("startAudio", startAudio);
    v("deployObject", deployObject);
    v("triggered", triggered);
}

void M1911CM::RegisterMethods(MethodTable<M1911CM>& m) {
    m.Add("Explosion", &M1911CM::Explosion);
}

float M1911CM::DeployChance(float health) {
    // Health 80 gives 1.5 - 0.8 = 0.7; health 20 gives 1.3, which is cut to 1.
    return std::clamp(1.5f - health / 100, 0.5f, 1.0f);
}

void M1911CM::OnUpdate() {
    Weapon* gun = weapon.get();
    if (!gun) return;
    if (!triggered && gun->ammo == 0) {
        if (Random::Value() < DeployChance(DO::Campaign().playerHealth)) Invoke("Explosion", 0.2f);
        // Set even after a failed roll, or the next update would roll again for the same magazine.
        triggered = true;
    } else if (gun->ammo > 0) {
        triggered = false;
    }
}

void M1911CM::Explosion() {
    // The references are read when the delay ends, so the blast appears where the holder stands by
    // then.
    GameObject* blast = deployObject.get();
    Weapon* gun = weapon.get();
    if (!blast) return;
    // At the feet of whoever holds the gun; a gun nobody holds sets it off where it is.
    Player* holder = gun ? gun->player.get() : nullptr;
    GameObject* at = holder ? holder->gameObject() : gameObject();
    GameObject* copy = gameObject()->world().Instantiate(blast, at->position(), 0);
    if (copy) copy->SetActive(true);
    if (AudioSource* source = audiosource.get(); source && startAudio)
        source->PlayOneShot(startAudio);
}

}  // namespace deadlanes
