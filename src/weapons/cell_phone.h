#pragma once
// The thrown phone. Wherever it lands the street shakes, the ground cracks and every zombie falls
// over (at most once every 5 s, so a bouncing phone slams once). It lies where it stopped until
// the player walks over it: then it is back in his pocket and its bar button in stock again.
// Only one phone lies about at a time: a newer one takes the place of the old.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/render/camera_shake.h"

namespace engine {
class AudioClip;
class Rigidbody;
}  // namespace engine

namespace deadlanes {

class CellPhone : public engine::Component {
    DL_COMPONENT(CellPhone)
  public:
    // The phone lying about in this world, or nullptr.
    static CellPhone* Instance();

    engine::ShakePreset shake;
    engine::Ref<engine::GameObject> crack;  // the slam's mark and shock ring
    engine::Ref<engine::Rigidbody> rb;
    const engine::AudioClip* groundAudio = nullptr;
    const engine::AudioClip* pickupAudio = nullptr;
    float lastHit = 0;  // game time of the last slam, 0 = never

    static constexpr float kSlamInterval = 5;
    static constexpr float kPickupDistance = 0.5f;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnFixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnDestroyed() override;

    // It touched something: the slam, unless the last one is less than 5 s ago.
    void Touch();

  private:
    bool pickedUp_ = false;  // gone at the end of this frame
};

}  // namespace deadlanes
