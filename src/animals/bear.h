#pragma once
// The bear: a companion that roams around the player and mauls every zombie within its reach, one
// at intervals (the zombie dies whatever its health; its bounty is paid a second time). Now and
// then, instead of a new spot, it charges at a random zombie at five times its speed and bowls
// over every zombie it runs into. It is no physics body: it sets its own position every frame;
// its body collider is its reach, switched off for one frame when a charge starts so that what it
// touches already counts as run into.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Collider;
}  // namespace engine

namespace deadlanes {

class Zombie;

class Bear : public engine::Component {
    DL_COMPONENT(Bear)
  public:
    enum class State { idle = 0, attack = 1, move = 2, dash = 3 };

    static constexpr float kArrival = 0.1f;    // it stands once this near its destination
    static constexpr float kHurtDelay = 0.5f;  // from the swipe to the kill
    static constexpr float kDoneDelay = 0.6f;  // from the swipe to standing again
    static constexpr float kDashSpeed = 5;     // a charge's speed, times its own

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Collider> bodyCollider;
    float speed = 1.5f;  // 0.5 x speed units per second
    float maxAttackInterval = 2, minAttackInterval = 1;
    float maxActionInterval = 6, minActionInterval = 3;
    float dashChance = 0.3f;
    std::vector<const engine::AudioClip*> attackAudios, hurtAudios, dashHitAudios;
    bool canAttack = true;
    float attackInterval = 1.2f;
    bool isDash = false;
    float _speed = 0;
    float move = 0;  // 0 standing, 1 walking, 2 charging
    State state = State::idle;
    engine::Vec3 movePos;
    float defaultScaleX = 1;
    float lastAttack = 0;
    std::vector<engine::Ref<Zombie>> contactedZombies;
    engine::Ref<Zombie> targetZombie;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Bear>& m);
    void OnStarted() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void GoToPlayer();
    void SetMove();
    void CheckAndAttack();
    void AttackHurt();
    void AttackDone();
    void FlipByPosition(engine::Vec3 position);
};

}  // namespace deadlanes
