#include "bodies/zombie.h"

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Zombie, void)

void Zombie::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("body", body);
    v("deployPriority", deployPriority);
    v("deployAfterDay", deployAfterDay);
    v("health", health);
    v("damage", damage);
    v("money", money);
    v("speed", speed);
    v("realSpeed", realSpeed);
    v("isDog", isDog);
    v("vomitChance", vomitChance);
    v("speedDeviation", speedDeviation);
    v("isStandable", isStandable);
    v("isMoveable", isMoveable);
    v("isWeaponKnockbackable", isWeaponKnockbackable);
    v("isAttackable", isAttackable);
    v("isTouchPlayer", isTouchPlayer);
    v("isResting", isResting);
    v("isBurning", isBurning);
    v("flummoxUntil", flummoxUntil);
    v("animalTrap", animalTrap);
    v("rb", rb);
    v("col", col);
    v("animator", animator);
    v("attackTarget", attackTarget);
    v("attackSleep", attackSleep);
    v("attackAt", attackAt);
    v("playerDistance", playerDistance);
    v("knockbackRestTime", knockbackRestTime);
    v("contactedPlayerObject", contactedPlayerObject);
    v("dropWhenDown", dropWhenDown);
    v("tmpTarget", tmpTarget);
    v("targetPos", targetPos);
    v("randomSeed", randomSeed);
    v("spikeCount", spikeCount);
}

void Zombie::RegisterMethods(engine::MethodTable<Zombie>& m) {
    m.Add("Vomit", &Zombie::Vomit);
    m.Add("Wakeup", &Zombie::Wakeup);
    m.Add("CanMove", &Zombie::CanMove);
    m.Add("CannotMove", &Zombie::CannotMove);
    m.Add("CanAttack", &Zombie::CanAttack);
    m.Add("CannotAttack", &Zombie::CannotAttack);
    m.Add("CanWeaponKnockBack", &Zombie::CanWeaponKnockBack);
    m.Add("CannotWeaponKnockBack", &Zombie::CannotWeaponKnockBack);
    m.Add("Attack", &Zombie::Attack);
    m.Add("Speak", &Zombie::Speak);
    m.Add("PlayAudio", &Zombie::PlayAudio);
    m.Add("SetRest", &Zombie::SetRest);
    m.Add("SetVomit", &Zombie::SetVomit);
    m.Add("SetAnimatorRandomSeed", &Zombie::SetAnimatorRandomSeed);
    m.Add("DropItem", &Zombie::DropItem);
    m.Add("CannotStandUp", &Zombie::CannotStandUp);
    m.Add("UnTrapped", &Zombie::UnTrapped);
}

void Zombie::OnStarted() {}
void Zombie::OnFixedUpdate() {}
void Zombie::OnDestroyed() {}
void Zombie::OnCollisionEnter(const engine::Collision&) {}
void Zombie::OnCollisionExit(const engine::Collision&) {}
void Zombie::OnTriggerEnter(engine::Collider*) {}
void Zombie::OnTriggerExit(engine::Collider*) {}
void Zombie::Struck(BodyPart*, Weapon*, engine::Vec3, engine::Vec2) {}
void Zombie::Knockback(float, const std::string&) {}
void Zombie::CannotStandUp() {
    isStandable = false;
}
void Zombie::Die() {}
void Zombie::Trapped(engine::GameObject* trap) {
    animalTrap = trap;
}
void Zombie::UnTrapped() {
    animalTrap = nullptr;
}
void Zombie::Wakeup() {
    isResting = false;
}
void Zombie::CanMove() {
    isMoveable = true;
}
void Zombie::CannotMove() {
    isMoveable = false;
}
void Zombie::CanAttack() {
    isAttackable = true;
}
void Zombie::CannotAttack() {
    isAttackable = false;
}
void Zombie::CanWeaponKnockBack() {
    isWeaponKnockbackable = true;
}
void Zombie::CannotWeaponKnockBack() {
    isWeaponKnockbackable = false;
}
void Zombie::Attack() {}
void Zombie::Speak(const engine::AudioClip*) {}
void Zombie::PlayAudio(const engine::AudioClip*) {}
void Zombie::Vomit() {}
void Zombie::SetVomit() {}
void Zombie::SetAnimatorRandomSeed() {}
void Zombie::DropItem() {}
void Zombie::CheckCatchPlayer(engine::GameObject*) {}
void Zombie::CheckReleasePlayer(engine::GameObject*) {}
float Zombie::RestTimeScale(bool isPlayground, int day) {
    if (isPlayground) return 1;
    return day <= 0 ? 0 : std::min(10.0f / static_cast<float>(day), 1.0f);
}
void Zombie::SetAnimatorBool(const char*, bool) {}
void Zombie::SetAnimatorTrigger(const std::string&) {}
void Zombie::ScheduleVomit() {}
void Zombie::SteerToward(engine::Vec3) {}

}  // namespace deadlanes
