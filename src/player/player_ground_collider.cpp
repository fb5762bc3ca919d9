/*
 * Registers a component and hands its one own field, a player reference, to field visitors.
 */
#include "player/player_ground_collider.h"

#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(PlayerGroundCollider, void)

void PlayerGroundCollider::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("player", player);
}

}  // namespace deadlanes
