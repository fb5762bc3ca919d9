#pragma once
// The dog: a companion that trots after the player, sits and barks at zombies it has seen, and
// jumps at one to knock it down, first of all at a zombie that has caught the player. It never
// hurts a zombie. It is no physics body: it steps its own position every physics step, inside the
// street's band (y -2.5 to -0.1 from the street's origin). Its sight is a trigger on its root; the
// bar's button switches its canAttack.
#include <string>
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

class Player;
class Zombie;

class Dog : public engine::Component {
    DL_COMPONENT(Dog)
  public:
    enum class State { Idle = 0, Follow = 1, Woof = 2, Attack = 3 };

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Collider> detectCollider;  // its sight
    float actionInterval = 2;                      // scale of the pause between decisions
    engine::Vec3 movePos;
    std::vector<const engine::AudioClip*> woof;
    std::vector<const engine::AudioClip*> attackSounds;
    bool canAttack = true;
    engine::Ref<Player> player;
    float defaultScaleX = 1;
    bool isAttacking = false;
    float actionCooldown = 0;
    State state = State::Idle;
    float move = 0;
    bool movePosReached = false;
    std::vector<engine::Ref<Zombie>> detectedZombies;  // noticed and alive, in order noticed
    engine::Ref<Zombie> targetZombie;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Dog>& m);
    void OnStarted() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void GoToPlayer();
    bool IsValidTarget(const Zombie* zombie) const;
    void Follow(float speed);
    void SetMovePos(engine::Vec3 position);
    void Move();
    void FlipByPosition(engine::Vec3 position);

    // Animation events of the jump and the barks.
    void AttackStart();
    void AttackHit();
    void AttackDone();
    void AttackSound();
    void Woof();
    void WoofAgain();
    void PlayAudio(const engine::AudioClip* audioClip);
    void PlayAudioOneShot(const engine::AudioClip* audioClip);

    // The knock-down a jump gives its target: the animation and the push toward +x.
    struct Hit {
        std::string animation;
        float power = 0;
    };
    // For a target that touches the player (left of it or not), a heavy kind, a zombie dog, or
    // else by the dog's own facing.
    static Hit HitFor(bool touchesPlayer, bool leftOfPlayer, bool heavy, bool zombieDog,
                      bool facingRight);

  private:
    void SetSit(bool sit);
};

}  // namespace deadlanes
