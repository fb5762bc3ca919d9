#pragma once
// A firearm's magazine. The one seated in the weapon is moved by the reload; the copy that drops
// out falls onto the lane, sounds, then freezes into the scenery.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioSource;
class Collider;
class Rigidbody;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class Magazine : public engine::Component {
    DL_COMPONENT(Magazine)
  public:
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::SpriteRenderer> sr;
    engine::Ref<engine::AudioSource> audioSource;  // the landing sound is its clip
    bool onGround = false;

    void Fields(engine::FieldVisitor& v) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

  private:
    // The first solid touch (triggers such as the player's lane sensor do not count).
    void Land();
};

}  // namespace deadlanes
