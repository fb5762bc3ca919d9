#pragma once
// A blast: made from a template (or an inactive child switched on), it hurts, kills, flings or
// knocks back every zombie whose root collider meets its kill zone during the first 0.2 s, kills
// chickens outright, shows its flash and smoke, shakes the camera and may leave a crater.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/camera_shake.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class Zombie;

class Explosion : public engine::Component {
    DL_COMPONENT(Explosion)
  public:
    engine::Ref<engine::Collider> killzone;  // trigger; on while the blast acts, gone after 0.2 s
    engine::Ref<engine::GameObject> effect;  // flash, smoke and debris, copied at the blast
    engine::ShakePreset shake;
    engine::Ref<engine::GameObject> holeTemplate;  // crater decal left behind, or none
    float damage = 10;
    float forceY = 1;    // height above a killed zombie the fling aims at
    float force = 1000;  // chest fling of the killed; a survivor's knockback is twice this
    engine::Vec2 randomForceY{0, 0};  // not (0, 0): the aim height is drawn from x..y

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Explosion>& m);
    void OnCreated() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Active();
    void RemoveKillzone();
    // The blast's effect on one zombie root (the kill zone's contact rule).
    void HitZombie(Zombie* zombie);
    // How a zombie that survives falls: "knockback" for a blast under 0.7 of its kind's health,
    // else "fallDownBack"; "fallDownFront" on the player's side of the blast, which also spends
    // the blast's push for every zombie after it.
    std::string KnockdownAnimation(const Zombie& zombie);

  private:
    bool active_ = false;
};

}  // namespace deadlanes
