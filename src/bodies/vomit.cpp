/*
 * Steers a zombie's vomit particles and turns their hits into damage. Each fixed step during
 * emission sets which layers the particles collide with and whether the trigger on the player is
 * live. OnParticleTrigger then rolls each particle that entered against the player's resistance.
 */
#include "bodies/vomit.h"

#include <cmath>
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/random.h"
#include "player/player.h"
#include "player/player_body.h"

#include "bodies/body.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Vomit, void)

void Vomit::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("ps", ps);
    v("body", body);
    v("effectiveY", effectiveY);
}

void Vomit::OnEnabled() {
    ps = GetComponent<engine::ParticleSystem>();
}

void Vomit::OnFixedUpdate() {
    Body* b = body.get();
    engine::ParticleSystem* system = ps.get();
    if (!b || !system || !system->IsEmitting()) return;
    Player* player = Player::Instance();
    const bool reachable = player && std::fabs(b->gameObject()->position().y -
                                               player->gameObject()->position().y) <= effectiveY;
    system->trigger.enabled = reachable;
    // The first live body part tells the lane; with none the ground bit stays unset. Ground layer
    // 20 gives 1 << 20, and bit 11 joins it while the player is in reach.
    int ground = -1;
    for (auto& ref : b->bodyParts)
        if (BodyPart* part = ref.get()) {
            ground = part->GroundLayer();
            break;
        }
    uint32_t mask = (ground >= 0 && ground < 32) ? (1u << ground) : 0u;
    if (reachable) mask |= 1u << 11;
    system->collision.collidesWith = static_cast<int>(mask);
}

void Vomit::OnParticleTrigger() {
    engine::ParticleSystem* system = ps.get();
    Body* b = body.get();
    Player* player = Player::Instance();
    // Vomit still in the air when its zombie dies hurts nobody.
    if (!system || !b || b->isDead || !player) return;
    int count = system->GetTriggerParticles(engine::ParticleTriggerEvent::Enter, enter);
    PlayerBody* rig = player->body.get();
    Zombie* zombie = b->zombie.get();
    const float resistance = rig ? rig->vomitResistance : 0;
    // A particle carries a tenth of the zombie's damage: 20 gives 2 for each one that gets past
    // the resistance.
    const float damage = zombie ? zombie->damage / 10 : 0;
    for (int i = 0; i < count; ++i)
        if (resistance < engine::Random::Value()) player->Hurt(damage);
}

}  // namespace deadlanes
