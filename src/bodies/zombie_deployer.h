#pragma once
// A trigger zone with a fixed list of zombies: once the player walks in, it releases them one by
// one, `interval` seconds apart, 12 units ahead of the player on random ground lanes. Works once.
#include <vector>

#include "engine/core/component.h"

namespace deadlanes {

class Player;
class Zombie;

class ZombieDeployer : public engine::Component {
    DL_COMPONENT(ZombieDeployer)
  public:
    std::vector<engine::Ref<Zombie>> zombies;  // templates, released in this order
    float interval = 0;
    bool deployed = false;
    int deployedCount = 0;
    bool deployable = false;
    float nextDeployTime = 0;
    engine::Ref<Player> player;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnFixedUpdate() override;
};

}  // namespace deadlanes
