#pragma once
// The tiger: a companion that roams around the player and mauls every zombie that comes within
// its reach, one at intervals: the zombie dies whatever its health and its bounty is paid a
// second time. It goes to a milk bottle set down on the street and may lie down beside it. It is
// no physics body: it sets its own position every frame; its reach is a trigger on its root.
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

class Tiger : public engine::Component {
    DL_COMPONENT(Tiger)
  public:
    enum class State { idle = 0, attack = 1, move = 2 };

    static constexpr float kArrival = 0.3f;     // it stands once this near its destination
    static constexpr float kSitByMilk = 0.5f;   // it may sit this near its milk
    static constexpr float kRestBeforeSit = 5;  // seconds after its last attack time
    static constexpr float kHurtDelay = 0.4f;   // from the pounce to the kill
    static constexpr float kDoneDelay = 0.5f;   // from the pounce to standing again

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::AudioSource> audioSource;
    float speed = 2;  // 0.5 x speed units per second
    float maxAttackInterval = 2, minAttackInterval = 1;
    float maxActionInterval = 6, minActionInterval = 3;
    std::vector<const engine::AudioClip*> attackAudios, hurtAudios;
    bool canAttack = true;
    float attackInterval = 1.2f;
    State state = State::idle;
    engine::Vec3 movePos;
    float defaultScaleX = 1;
    engine::Ref<engine::GameObject> milk;
    float lastAttack = 0;
    std::vector<engine::Ref<Zombie>> contactedZombies;
    engine::Ref<Zombie> targetZombie;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Tiger>& m);
    void OnStarted() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void GoToPlayer();
    void SetMove();
    void FindMilk();
    void Sit();
    void CheckAndAttack();
    void AttackHurt();
    void AttackDone();
    void FlipByPosition(engine::Vec3 position);

  private:
    void SetSit(bool sit);
};

}  // namespace deadlanes
