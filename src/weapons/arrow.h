#pragma once
// A flying arrow launched by a bow. It hits the limbs along its path with the bow's values grown
// by the archer's strength, sticks in the limb that stops it, or glances off armour.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;
class TrailRenderer;
}  // namespace engine

namespace deadlanes {

class Bow;
class Weapon;

class Arrow : public engine::Component {
    DL_COMPONENT(Arrow)
  public:
    engine::Ref<Bow> bow;
    engine::Ref<Weapon> weapon;  // carries the values the arrow's hits hand on
    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::Rigidbody> rigidBody;
    engine::Ref<engine::Collider> colliderBody;
    engine::Ref<engine::TrailRenderer> trail;
    std::vector<const engine::AudioClip*> impactAudios;
    bool damagable = true;
    float penetration = 0;

    // Farther than this from the player the arrow is removed.
    static constexpr float kMaxDistance = 50;
    // Length of the ray that finds the limbs in the arrow's way.
    static constexpr float kReach = 1.5f;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;

  private:
    void GlanceOff(int layer, engine::Vec2 at);
};

}  // namespace deadlanes
