#pragma once
// The generic thrown body (a grenade's carrier, a banana): the throw creates a copy at the
// player's left hand and pushes it forward; on its first contact it releases its contact object
// after a delay. Whatever happens it is removed destoryAfter seconds after it was created.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace deadlanes {

class ThownObject : public engine::Component {
    DL_COMPONENT(ThownObject)
  public:
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::Rigidbody> rigidBody;  // its own when left empty
    engine::Ref<engine::GameObject> objectForContact;
    float delay = 0;
    bool activated = false;
    float thownForce = 0;   // the throw's push along +x
    float destroyTime = 0;  // stays this long after the release
    float destoryAfter = 10;
    bool pickupable = false;  // throwing it does not use it up

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<ThownObject>& m);
    void OnCreated() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Active();

  private:
    void FirstContact();
};

}  // namespace deadlanes
