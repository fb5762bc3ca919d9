#pragma once
// A launcher's projectile: it flies from the muzzle and, on the first live limb it meets,
// releases its contact object (an explosion) just in front of that body and is gone.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
}

namespace deadlanes {

class ProjectileObject : public engine::Component {
    DL_COMPONENT(ProjectileObject)
  public:
    engine::Ref<engine::GameObject> objectForContact;
    bool isActived = false;
    float lifeTime = 5;  // a shot that meets nobody is removed after this long

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace deadlanes
