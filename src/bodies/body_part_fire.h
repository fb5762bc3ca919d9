#pragma once
// A fire burning on one limb: every `interval` seconds it burns the body for a damage that grows
// by half each time up to `maxDamage`, and the first fire on a zombie is heard. Once the body is
// dead, however it died, the fire burns out: flames and sound stop 5 s later.
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
class ParticleSystem;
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

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<BodyPartFire>& m);
    void OnStarted() override;

    void Hurt();
    void StopFire();

  private:
    // No more burns; the flames and the sound stop 5 s later.
    void BurnOut();
};

}  // namespace deadlanes
