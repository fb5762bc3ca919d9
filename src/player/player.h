#pragma once
// The player character's controller: walking along the street and across the lanes, aiming the
// firearm in hand at the pointer, attacks, the kick, the thrown-item shortcut, lane tracking,
// hurt and death. One per game scene, reached through Player::Instance(). The equipment half
// (suit, weapons on holders, swaps, holding with IK) lives here too, in player_equipment.cpp.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera_shake.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;
struct PointerEvent;
namespace ui {
class Joystick;
}  // namespace ui
}  // namespace engine

namespace deadlanes {

class CampaignGame;
class Item;
class MeleeWeapon;
class PlayerBody;
class Tool;
class Weapon;

class Player : public engine::Component {
    DL_COMPONENT(Player)
  public:
    // The scene's player, or nullptr (never one of an earlier world).
    static Player* Instance();

    engine::Ref<CampaignGame> campaignGame;
    float MaxMoveX = 30;
    // The street's start: the character walks no further left (the scenes set it).
    float MinMoveX = -12;
    bool controllable = true;
    engine::Ref<PlayerBody> body;
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::ui::Joystick> joystick;
    float xInput = 0;
    float yInput = 0;
    engine::Ref<Weapon> weapon;
    engine::Ref<Weapon> primaryWeapon;
    engine::Ref<Weapon> secondaryWeapon;
    engine::Ref<MeleeWeapon> meleeWeapon;
    engine::Vec3 lastPointerPos;
    bool onShoot = false;
    engine::Ref<engine::Rigidbody> rb;
    engine::ShakePreset shake;
    engine::Ref<engine::Animator> gameAnimator;
    int zombieContactCount = 0;
    bool isDead = false;
    bool isPlacingItem = false;
    bool releaseLeftHand = false;
    bool releaseRightHand = false;
    int kickCount = 0;
    float speed = 2;
    float strength = 2;
    int kickTotal = 1;
    std::vector<const engine::AudioClip*> hurtAudios;
    std::vector<const engine::AudioClip*> puchAudios;
    int groundLayer = 28;
    engine::Ref<Tool> placingTool;
    bool changingWeapon = false;
    bool debug = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Player>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnDestroyed() override;

    // Input actions (on-screen buttons, keys, the gamepad).
    void Hurt(float damge);
    void Kick();
    void StartAttack();
    void StopAttack();
    void UpdatePointerPos(const engine::PointerEvent& e);
    // The same from a screen position (mouse, gamepad aim, tests).
    void UpdatePointerPos(engine::Vec2 screenPosition);
    // Bound by name to the aiming area's pointer events: reads the event being delivered.
    void UpdatePointerPosFromEvent();
    void ThrownItem(int index);
    void PuchAudio();
    void Die();
    void DeadBodyShake();
    // Hooks animation events may name; they do nothing.
    void Say() {}
    void MaxXReached() {}

    // Equipment (player_equipment.cpp).
    void EquipAll();
    void EquipSuit();
    void PickupWeapons();
    void EquipWeapon();
    void EquipPrimaryWeapon();
    void EquipSecondaryWeapon();
    void EquipMeleeWeapon();
    void EquipWeaponByHolder(engine::GameObject* holder);
    void SwapWeapon();
    void SwapMeleeWeapon();
    void PutBackWeapon();
    void PutBack(Weapon* weapon);
    void ReloadWeapon();
    void HoldTheWeapon();

    // The record that supplies the statistics and the carried items: the playground's in the
    // playground, else the campaign's.
    bool isPlayground() const;
    // The catalogue entry of a name, or nullptr (names that are no plain catalogue name too).
    Item* FindItem(const std::string& name) const;

  private:
    void Aim();
    void Walk();
    float RecordSpeed() const;
    float RecordStrength() const;
    int RecordKickTotal() const;
    std::string RecordSlot(int slot) const;  // 0 primary, 1 secondary, 2 melee, 3 suit
};

}  // namespace deadlanes
