/*
 * Leaves stains where a spray's droplets land: OnEnabled finds the particle system on the same
 * object, and each collision event then places the decal template through SwapPool.
 */
#include "bodies/blood.h"
#include "campaign/campaign_game.h"
#include "engine/core/random.h"
#include "tools/swap_pool.h"

#include "bodies/random_blood.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Blood, void)

void Blood::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("ps", ps);
    v("randomBlood", randomBlood);
}

void Blood::OnEnabled() {
    ps = GetComponent<engine::ParticleSystem>();
}

void Blood::OnParticleCollision(engine::GameObject* other) {
    if (CampaignGame::framerate < 30) return;  // no stains while the game runs slowly
    engine::ParticleSystem* system = ps.get();
    RandomBlood* decal = randomBlood.get();
    if (!system || !decal || !other) return;
    // Only the first `count` entries are read, as the vector is reused.
    int count = system->GetCollisionEvents(other, collisionEvents);
    for (int i = 0; i < count; ++i) {
        const engine::Vec2 at = collisionEvents[static_cast<size_t>(i)].intersection;
        // A hit at y 2 leaves its stain between 1.5 and 1.7.
        SwapPool::Add(decal->gameObject(),
                      engine::Vec3(at.x, at.y + engine::Random::Range(-0.5f, -0.3f), 0));
    }
}

}  // namespace deadlanes
