#pragma once
// A ragdoll: the root of a zombie (or a chicken) that owns a tree of limbs. While it lives the
// limbs are kinematic and follow the animation; when it dies they turn dynamic and fall, and five
// seconds later their physics is stripped and the corpse lies on the street as scenery.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/physics/rigidbody.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
class ParticleSystem;
}  // namespace engine

namespace deadlanes {

class BodyPart;
class Weapon;
class Zombie;

class Body : public engine::Component {
    DL_COMPONENT(Body)
  public:
    engine::Ref<Zombie> zombie;  // the nearest Zombie on this object or a parent
    float health = 100;
    float speed = 1;
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<engine::Ref<engine::GameObject>> destroyWhenDead;
    engine::Ref<engine::ParticleSystem> vomitPs;
    std::vector<const engine::AudioClip*> voiceAudios;
    std::vector<const engine::AudioClip*> bitAudios;
    std::vector<const engine::AudioClip*> hurtAudios;
    engine::Ref<engine::GameObject> bitEffect;  // template of the bite spray
    engine::Ref<engine::GameObject> mouth;
    engine::Ref<engine::GameObject> chest;
    engine::Ref<engine::GameObject> bodyExplosionPs;  // template of an exploding limb's gore
    const engine::AudioClip* voiceAudio = nullptr;
    engine::Event onDie;
    bool isDead = false;
    std::vector<engine::Ref<BodyPart>> bodyParts;
    // After death: the limbs lose their physics after 5 s; a little later their sprites settle.
    static constexpr float kSettleDelay = 5.1f;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Body>& m);
    void OnCreated() override;
    void OnStarted() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Die();
    // The weapon form of a hit, reached through BodyPart::Struck only.
    void Struck(BodyPart* bodyPart, Weapon* weapon, engine::Vec3 direction,
                engine::Vec2 contactPoint);
    // Puts the limbs on the body layer of the lane whose ground layer is `layer`.
    void SetColliderLayer(int layer);
    void Speak(const engine::AudioClip* audio);
    void Voice();
    void Staticlize();
    void DaymicBody();
    void KinematicBody();
    void AnimatonBody();

  private:
    void SetLimbBodies(engine::BodyType type);
};

}  // namespace deadlanes
