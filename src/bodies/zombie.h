#pragma once
// One zombie: walks to the player (or a lure), catches and bites the player and placed tools,
// flinches, kneels, falls and gets up when hit, crawls once it cannot stand, vomits now and then,
// can be stunned, trapped and kicked, and when its body dies pays its bounty and drops its things.
// It sits on the root of a zombie template; its ragdoll Body lies below it.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class AudioClip;
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace deadlanes {

class Body;
class BodyPart;
class Player;
class Weapon;

class Zombie : public engine::Component {
    DL_COMPONENT(Zombie)
  public:
    engine::Ref<Body> body;
    engine::AnimationCurve deployPriority;  // copies in the day's pool, by day
    int deployAfterDay = 0;
    float health = 100;
    float damage = 20;
    int money = 2;
    float speed = 1;
    float realSpeed = 1;
    bool isDog = false;
    float vomitChance = 0.1f;
    float speedDeviation = 1.2f;
    bool isStandable = true;
    bool isMoveable = true;
    bool isWeaponKnockbackable = true;
    bool isAttackable = false;
    bool isTouchPlayer = false;
    bool isResting = false;
    bool isBurning = false;
    float flummoxUntil = 0;  // stunned until this game time
    // The animal trap holding it (the trap's object), or none.
    engine::Ref<engine::GameObject> animalTrap;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> attackTarget;
    float attackSleep = 0.5f;
    float attackAt = 0.5f;
    engine::Ref<Player> player;
    float playerDistance = 0;
    float knockbackRestTime = 0;
    std::vector<engine::Ref<engine::GameObject>> contactedPlayerObject;
    std::vector<engine::Ref<engine::GameObject>> dropWhenDown;
    engine::Ref<engine::GameObject> tmpTarget;  // the lure it walks to instead of the player
    engine::Vec3 targetPos;
    float randomSeed = 0;
    int spikeCount = 0;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Zombie>& m);
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnDestroyed() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionExit(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // The knockback reaction to a weapon hit, before its damage is applied.
    void Struck(BodyPart* bodyPart, Weapon* weapon, engine::Vec3 direction,
                engine::Vec2 contactPoint);
    // Stops and pushes toward +x by `power`; a non-empty animation also knocks it down.
    void Knockback(float power, const std::string& animation);
    void CannotStandUp();
    void Die();
    void Trapped(engine::GameObject* animalTrap);
    void UnTrapped();
    void Wakeup();
    void CanMove();
    void CannotMove();
    void CanAttack();
    void CannotAttack();
    void CanWeaponKnockBack();
    void CannotWeaponKnockBack();
    void Attack();
    void Speak(const engine::AudioClip* audio);
    void PlayAudio(const engine::AudioClip* audio);
    void SetRest() {}
    void Vomit();
    void SetVomit();
    void SetAnimatorRandomSeed();
    void DropItem();
    void CheckCatchPlayer(engine::GameObject* other);
    void CheckReleasePlayer(engine::GameObject* other);

    // The rest after a knockback with an animation, before the day scaling (tests read it).
    static float RestTimeScale(bool isPlayground, int day);

  private:
    void SetAnimatorBool(const char* name, bool value);
    void SetAnimatorTrigger(const std::string& name);
    void ScheduleVomit();
    void SteerToward(engine::Vec3 target);
    // Leaves out of a walking velocity what would take it into the room of another zombie.
    engine::Vec2 KeepRoom(engine::Vec2 velocity) const;
    // Puts the limbs on the lane nearest the feet when the root has strayed off its own.
    void KeepToLane();
    // No zombie on its feet takes the room at x on this lane (or is stepping onto it).
    bool LaneFree(int lane, float x) const;
    float LaneY(int lane) const;  // the height of a lane's ground (its own while the lane is gone)
    void Unlist();
    float width_ = 0.5f;   // the room it takes along its lane (feet or chest)
    int lane_ = -1;        // the lane nearest its feet (its place in Ground::groundColliders)
    int heading_ = -1;     // the lane it is stepping onto, else its own
    bool listed_ = false;  // in the controller's zombie list
    // It has caught the dead player and stays where it stands to celebrate over the body.
    bool celebrating_ = false;
    bool colWasTrigger_ = true;  // the root collider's own setting while a trap holds it
};

}  // namespace deadlanes
