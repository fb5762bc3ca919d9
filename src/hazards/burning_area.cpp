#include "hazards/burning_area.h"

#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "bodies/zombie.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_group.h"
#include "hazards/ground.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(BurningArea, void)

void BurningArea::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("ps", ps);
    v("fireCollider", fireCollider);
    v("shake", shake);
    v("fire", fire);
    v("damage", damage, Between(0, 100000));
    v("fireChance", fireChance, Between(0, 1));
    v("duration", duration, Between(0, 600));
    v("burstForce", burstForce, Between(0, 1000000));
}

void BurningArea::RegisterMethods(MethodTable<BurningArea>& m) {
    m.Add("StopFire", &BurningArea::StopFire);
    m.Add("StopBurstForce", &BurningArea::StopBurstForce);
}

void BurningArea::OnStarted() {
    gameObject()->world().Destroy(gameObject(), duration + 3);
    Invoke("StopFire", duration);
    Invoke("StopBurstForce", 0.1f);
    CameraShake::Shake(shake);
    // Drawn over the walkers of the lane it burns on and under those of the nearer lanes, as a
    // character of that lane would be.
    if (auto* group = gameObject()->GetComponent<SortingGroup>()) {
        const int lane = Ground::NearestLane(gameObject()->position().y);
        if (lane >= 0) group->sortingOrder = 2 * (lane + 1) + 2;
    }
}

void BurningArea::StopFire() {
    if (Collider* area = fireCollider.get()) area->SetEnabled(false);
    // The flames stop coming; those in the air, the glow and the smoke die down on their own.
    if (ParticleSystem* flames = ps.get()) flames->Stop();
    for (auto* other : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) other->Stop();
}

void BurningArea::StopBurstForce() {
    burstForce = 0;
}

void BurningArea::Ignite(BodyPart& part, GameObject* fire, float damage) {
    if (!fire) return;
    GameObject* copy = Instantiate(fire, part.gameObject());
    copy->SetLocalPosition(Vec3(0, 0, 0));
    copy->SetActive(true);
    BodyPartFire* started = copy->GetComponent<BodyPartFire>();
    part.onFire = started;
    if (started) started->damage = damage;
}

void BurningArea::OnTriggerEnter(Collider* other) {
    Collider* area = fireCollider.get();
    if (!other || !area || !area->enabled()) return;
    BodyPart* part = other->gameObject()->GetComponent<BodyPart>();
    Body* body = part ? part->body.get() : nullptr;
    if (!body || part->isFireproof) return;
    // The trigger reaches across the lanes around it; only a body standing within the patch's
    // own height of it is in the fire.
    const float height = area->bounds().extents.y * 2;
    if (std::fabs(gameObject()->position().y - body->gameObject()->position().y) > height) return;
    if (!part->onFire && part->damageRatio >= 1 && fireChance > Random::Value())
        Ignite(*part, fire.get(), damage);
    if (burstForce > 0)
        if (Zombie* zombie = body->zombie.get(); zombie && zombie->isWeaponKnockbackable)
            zombie->Knockback(burstForce, "knockback");
}

}  // namespace deadlanes
