#pragma once
// The last-ditch pistol's add-on: each time its magazine runs dry it may set off its deploy
// object (a stun blast) at the player's feet, 0.2 s later. The lower the player's health, the
// likelier: certain at 50 or less, one in two at 100 or more. Each empty magazine is judged once.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class Weapon;

class M1911CM : public engine::Component {
    DL_COMPONENT(M1911CM)
  public:
    engine::Ref<Weapon> weapon;
    engine::Ref<engine::AudioSource> audiosource;
    const engine::AudioClip* startAudio = nullptr;
    engine::Ref<engine::GameObject> deployObject;
    bool triggered = false;  // this empty magazine has been judged

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<M1911CM>& m);
    void OnUpdate() override;

    void Explosion();
    // The chance that an empty magazine deploys: clamp(1.5 - health / 100, 0.5, 1).
    static float DeployChance(float health);
};

}  // namespace deadlanes
