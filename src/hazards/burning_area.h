#pragma once
// A patch of fire on the street (a shattered bottle, an incendiary blast): for `duration` seconds
// every limb that walks into it may catch fire, and during its first 0.1 s it also throws the
// zombies it touches back. Then the flames die down and 3 s later the patch is gone; the fires it
// set burn on by themselves. It deals no damage of its own.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/camera_shake.h"

namespace engine {
class Collider;
class ParticleSystem;
}  // namespace engine

namespace deadlanes {

class BodyPart;

class BurningArea : public engine::Component {
    DL_COMPONENT(BurningArea)
  public:
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<engine::Collider> fireCollider;  // trigger
    engine::ShakePreset shake;
    engine::Ref<engine::GameObject> fire;  // template carrying a BodyPartFire
    float damage = 1;
    float fireChance = 0.5f;
    float duration = 1;
    float burstForce = 0;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BurningArea>& m);
    void OnStarted() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void StopFire();
    void StopBurstForce();

    // Sets `part` alight with a copy of `fire` whose first burns start from `damage`; the copy
    // becomes the limb's fire. Shared with the flamethrower's flames.
    static void Ignite(BodyPart& part, engine::GameObject* fire, float damage);
};

}  // namespace deadlanes
