#pragma once
// The rig of a suit: the suit's bonuses, the named points the equipment code works with (gun and
// melee pivots, hand IK targets and joints, arm bones, holders), the rig animator, the kick
// collider, footsteps and the arm IK. It receives the place-item and throw animation events.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Animator;
class AudioClip;
class Collider;
class IKManager;
class Rigidbody;
}  // namespace engine

namespace deadlanes {

class Player;
class Weapon;

class PlayerBody : public engine::Component {
    DL_COMPONENT(PlayerBody)
  public:
    engine::Ref<Player> player;
    float armor = 0;
    float strength = 0;
    float speed = 0;
    int kick = 0;
    float vomitResistance = 0;
    float backlashChance = 0;
    float backlashDamage = 0;
    engine::Ref<engine::GameObject> gunPivot;
    engine::Ref<engine::GameObject> meleeWeaponPivot;
    engine::Ref<engine::GameObject> leftHandIK;
    engine::Ref<engine::GameObject> rightHandIK;
    engine::Ref<engine::GameObject> leftHandJoint;
    engine::Ref<engine::GameObject> rightHandJoint;
    engine::Ref<engine::GameObject> leftArm;
    engine::Ref<engine::GameObject> rightArm;
    engine::Ref<engine::GameObject> leftForearm;
    engine::Ref<engine::GameObject> rightForearm;
    engine::Ref<engine::GameObject> leftHand;
    engine::Ref<engine::GameObject> rightHand;
    engine::Ref<engine::GameObject> magazineHolder;
    engine::Ref<engine::GameObject> primaryWeaponHolder;
    engine::Ref<engine::GameObject> secondaryWeaponHolder;
    engine::Ref<engine::GameObject> meleeWeaponHolder;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Collider> kickCollider;
    std::vector<const engine::AudioClip*> footStepAudios;
    engine::Ref<engine::IKManager> ikManager;
    float baseArmor = 0;
    std::vector<engine::Ref<engine::Collider>> colliders;
    std::vector<engine::Ref<engine::Rigidbody>> rbs;
    engine::Ref<Weapon> _weapon;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<PlayerBody>& m);
    void OnCreated() override;
    void OnLateUpdate() override;

    void StartPlaceItem();
    void EndPlaceItem();
    void ThownObject();
    void PlayRandomFootStepAudio();
    void PlayAudio(const engine::AudioClip* clip);
    void RestArm();

  private:
    bool weaponPutAway_ = false;  // StartPlaceItem put the weapon away; EndPlaceItem takes it back
};

}  // namespace deadlanes
