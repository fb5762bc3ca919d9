/*
 * Heals the player when the object is created, unless a playground game is running, and three
 * seconds later settles it as a peel. OnCreated schedules Initialize by name, so that string must
 * match the one in RegisterMethods. OnTriggerEnter counts the falls it causes and removes the
 * object once `count` reaches `max`.
 */
#include "weapons/banana.h"

#include <algorithm>
#include <cmath>

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Banana, void)

namespace {
constexpr int kZombieMoveLayer = 9;  // the root of a zombie that may move
constexpr int kPeelLayer = 14;
}  // namespace

void Banana::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("col", col);
    v("max", max, Between(0, 1000));
    v("count", count);
}

void Banana::RegisterMethods(MethodTable<Banana>& m) {
    m.Add("Initialize", &Banana::Initialize);
}

float Banana::HealthAfterEating(float health, float maxHealth) {
    // With a maximum of 100, health 50 becomes 50 + 20 + 10 = 80, while 90 would reach 120 and is
    // capped at 100.
    return std::min(health + maxHealth * 0.2f + 10, maxHealth);
}

void Banana::OnCreated() {
    CampaignGame* game = CampaignGame::Instance();
    if (!(game && game->isPlayground)) {
        CampaignModel& campaign = DO::Campaign();
        campaign.playerHealth = HealthAfterEating(campaign.playerHealth, campaign.playerMaxHealth);
    }
    Invoke("Initialize", 3);
}

void Banana::Initialize() {
    GameObject* self = gameObject();
    self->SetLayer(kPeelLayer);
    if (Rigidbody* rb = self->GetComponent<Rigidbody>()) {
        rb->SetBodyType(BodyType::Kinematic);
        rb->SetVelocity(Vec2(0, 0));
    }
    if (Collider* solid = col.get()) solid->SetEnabled(false);
}

void Banana::OnTriggerEnter(Collider* other) {
    // Destruction waits for the end of the frame, so touches can still arrive after the last fall;
    // the count turns them away.
    if (!other || count >= max) return;
    GameObject* object = other->gameObject();
    if (object->layer() != kZombieMoveLayer) return;
    Zombie* zombie = object->GetComponent<Zombie>();
    if (!zombie || !zombie->isStandable || !zombie->isMoveable) return;
    Animator* animator = zombie->animator.get();
    // Heights are compared at the animator's object, or at the root without one. A zombie 0.3
    // above or below the peel slips, one 0.5 away passes.
    float feetY = animator ? animator->gameObject()->position().y : object->position().y;
    if (std::fabs(feetY - gameObject()->position().y) > 0.4f) return;
    zombie->Knockback(0, Random::Range(0, 2) == 0 ? "fallDownFront" : "fallDownBack");
    if (++count >= max) gameObject()->world().Destroy(gameObject());
}

}  // namespace deadlanes
