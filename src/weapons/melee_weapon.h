#pragma once
// A hand-held striking weapon. An attack only starts the "attack" animation; the swing is a
// trigger collider animated with the weapon, and every zombie limb it touches is dealt damage
// directly: health, bleeding, decapitation, knockback and a short stun.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Collider;
}  // namespace engine

namespace deadlanes {

class Player;

class MeleeWeapon : public engine::Component {
    DL_COMPONENT(MeleeWeapon)
  public:
    engine::Ref<engine::GameObject> rightHandHandle;
    engine::Ref<engine::GameObject> leftHandHandle;
    engine::Ref<engine::Animator> animator;
    float damage = 20;
    engine::Ref<Player> player;
    float range = 0.5f;  // largest vertical distance to the zombie (same lane)
    float decapitationChance = 0.2f;
    float knockbackPower = 0;
    engine::Ref<engine::AudioSource> audioSource;
    int bleedingCount = 1;
    int hitMax = 1;
    int hitCount = 0;
    std::vector<const engine::AudioClip*> struckAudio;
    const engine::AudioClip* startAudio = nullptr;
    bool hideWhenSleep = false;
    float flummoxChance = 0;
    float flummoxMinTime = 0;
    float flummoxMaxTime = 0;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<MeleeWeapon>& m);

    void OnCreated() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void Attack();
    void Sleep();
    void Weakup();
    void PlayOneShot(const engine::AudioClip* clip);

    // The hit of the swing on one collider (the trigger's handler).
    void Hit(engine::Collider* other);

  private:
    bool IsBat() const;  // the bat lifts a dead body as it pushes it
};

}  // namespace deadlanes
