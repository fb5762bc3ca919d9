#pragma once
// A lure: while its object is active it periodically makes some zombies on the street walk to it
// instead of to the player; disabling it sends them back to the player.
#include "engine/core/component.h"

namespace deadlanes {

class ZombieAttractor : public engine::Component {
    DL_COMPONENT(ZombieAttractor)
  public:
    float attractChance = 0.1f;  // compared with each zombie's randomSeed
    float attractInterval = 1;
    bool forHuman = false;
    bool forDog = false;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<ZombieAttractor>& m);
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;

    void AttractZombies();

  private:
    void ReleaseZombies();
};

}  // namespace deadlanes
