#pragma once
// A fire burning on one limb: every `interval` seconds it burns the body for a damage that grows
// by half each time up to `maxDamage`, and the first fire on a zombie is heard. Once the body is
// dead, however it died, the fire burns out: flames and sound stop 5 s later. While it burns the
// limb chars: its sprite darkens toward `charColor`, all the way after `charTime` seconds, and
// every other burn the zombie reels at the flames as it walks on.
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/per_world.h"

namespace engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class BodyPart;

class BodyPartFire : public engine::Component {
    DL_COMPONENT(BodyPartFire)
  public:
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<const engine::AudioClip*> audioClip;
    engine::Ref<engine::ParticleSystem> ps;
    engine::Ref<BodyPart> bodyPart;
    float interval = 1;
    float damage = 1;
    float maxDamage = 5;
    engine::Color charColor{0.24f, 0.2f, 0.18f, 1};
    float charTime = 6;
    // As many fires as this burn with their full flames at once; beyond it every fire's flames,
    // glow, smoke and embers thin out alike (to no less than `leastFlames` of their own), so that
    // a crowd on fire draws in the time of a small one.
    int fullFlames = 60;
    float leastFlames = 0.1f;

    // Fires whose flames burn now, in this world.
    static inline engine::PerWorld<int> flamesBurning{0};

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BodyPartFire>& m);
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnDestroyed() override;

    void Hurt();
    void StopFire();

  private:
    // No more burns; the flames and the sound stop 5 s later.
    void BurnOut();
    // Every particle system of the fire at its share of the flames for the fires burning now.
    void ShareFlames();
    void Uncount();

    engine::Ref<engine::SpriteRenderer> limbSprite_;
    engine::Color unburnt_;
    float burnt_ = 0;  // seconds of charring so far
    int burns_ = 0;    // burns dealt to a living body
    bool out_ = false;
    bool counted_ = false;  // among flamesBurning
    float share_ = 1;       // of its own emission, as last set
    std::vector<std::pair<engine::Ref<engine::ParticleSystem>, float>> rates_;  // and their own
};

}  // namespace deadlanes
