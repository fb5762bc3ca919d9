#pragma once
// A placeable mine: once it lies on the street the first zombie that steps into its trigger arms
// it; after `delay` its explosion goes off and the device dies as a tool (leaving the stage).
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class Tool;

class ExplosiveDevice : public engine::Component {
    DL_COMPONENT(ExplosiveDevice)
  public:
    engine::Ref<engine::Collider> trigger;  // the sensing area; off until placed
    engine::Ref<Tool> tool;
    engine::Ref<engine::GameObject> explosion;  // inactive child with an Explosion
    int contactCount = 0;                       // zombie roots inside trigger
    float delay = 0.5f;
    bool actived = false;                           // armed
    engine::Ref<engine::GameObject> triggerObject;  // switched on when armed (blinking light)

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<ExplosiveDevice>& m);
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void Explosion();
};

}  // namespace deadlanes
