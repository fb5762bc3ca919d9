// The equipment operations of Player: the suit, the carried weapons on their holders, taking one
// in hand, putting it back, swaps, reload and holding the weapon in hand with the arm IK.
#include "player/player.h"
#include "player/player_body.h"

using namespace engine;

namespace deadlanes {

void Player::EquipAll() {
    EquipSuit();
    PickupWeapons();
    EquipWeapon();
}

void Player::EquipSuit() {}
void Player::PickupWeapons() {}
void Player::EquipWeapon() {}
void Player::EquipPrimaryWeapon() {}
void Player::EquipSecondaryWeapon() {}
void Player::EquipMeleeWeapon() {}
void Player::EquipWeaponByHolder(GameObject* holder) {}
void Player::SwapWeapon() {}
void Player::SwapMeleeWeapon() {}
void Player::PutBackWeapon() {}
void Player::PutBack(Weapon* w) {}
void Player::ReloadWeapon() {}
void Player::HoldTheWeapon() {}

}  // namespace deadlanes
