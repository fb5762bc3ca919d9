#pragma once
// A spent case or an empty clip thrown out of a firearm. It flies out with a small kick and a
// spin, sounds once when it first lands, then stops simulating and lies on the street until it
// is removed 10 s after it was made.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioClip;
class AudioSource;
class BoxCollider;
class Rigidbody;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class BulletShell : public engine::Component {
    DL_COMPONENT(BulletShell)
  public:
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::SpriteRenderer> sr;
    engine::Ref<engine::BoxCollider> bc;
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> audioClips;  // landing sounds
    engine::Vec2 outForce{-0.005f, 0.002f};            // in the case's own axes
    int colliderLayer = 2;                             // added to the lane's body layer
    bool onGround = false;

    static constexpr float kLifetime = 10;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BulletShell>& m);

    void OnCreated() override;
    void OnStarted() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    void Sleep();

  private:
    // The first solid touch (triggers such as the player's lane sensor do not count).
    void Land();
};

}  // namespace deadlanes
