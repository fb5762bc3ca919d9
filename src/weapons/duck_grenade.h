#pragma once
// The duck grenade: a child of its thrown carrier that bounces along the street, squeaks on the
// hard bounces and clacks on the soft ones, and explodes once it has come to rest.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace deadlanes {

class DuckGrenade : public engine::Component {
    DL_COMPONENT(DuckGrenade)
  public:
    engine::Ref<engine::Rigidbody> rigidBody;
    engine::Ref<engine::GameObject> explosion;  // template carrying an Explosion
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* startAudioClips = nullptr;
    std::vector<const engine::AudioClip*> bounceHardAudioClips;
    std::vector<const engine::AudioClip*> bounceSoftAudioClips;
    float thrownHeight = 0;
    float lastBounceSoundTime = -1000;
    engine::Vec2 lastBounceSoundPos{-1000, -1000};

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<DuckGrenade>& m);
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Explode();
    // Sounds a bounce at the grenade's position unless it is too near in place or time to the
    // last one; returns whether a clip played.
    bool BounceSound();

  private:
    bool exploded_ = false;
};

}  // namespace deadlanes
