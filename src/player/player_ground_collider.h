#pragma once
// Marks the rig collider that stands on the lanes; it has no behaviour of its own.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace deadlanes {

class Player;

class PlayerGroundCollider : public engine::Component {
    DL_COMPONENT(PlayerGroundCollider)
  public:
    engine::Ref<Player> player;

    void Fields(engine::FieldVisitor& v) override;
    void OnTriggerEnter(engine::Collider* other) override {}
};

}  // namespace deadlanes
