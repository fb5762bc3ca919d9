#pragma once
// A set of steel jaws set down on the street: it snaps shut on the first zombie that walks into
// it and holds it where it stands until the zombie is freed (a kick, a lost calf). It catches one
// zombie a wave and opens again when the next wave starts; while it is being placed it catches
// nothing.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {
class AudioClip;
class AudioSource;
class Collider;
}  // namespace engine

namespace deadlanes {

class Tool;
class Zombie;

class AnimalTrap : public engine::Component {
    DL_COMPONENT(AnimalTrap)
  public:
    engine::Ref<engine::GameObject> open;   // the open look
    engine::Ref<engine::GameObject> close;  // the shut look
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* closeAudio = nullptr;
    engine::Ref<engine::Collider> col;  // what catches
    engine::Ref<Tool> tool;
    bool isTrigged = false;  // has snapped shut (this wave)
    engine::Ref<Zombie> trappedZombie;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<AnimalTrap>& m);
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnUpdate() override;
    void OnDestroyed() override;
    void OnTriggerEnter(engine::Collider* other) override;

    // Shuts on the zombie (the zombie's side is Zombie::Trapped).
    void Catch(Zombie* zombie);
    // Opens for the next wave.
    void Open();

  private:
    void Listen();
    int waveListener_ = -1;
    engine::Handle listenedGame_;
};

}  // namespace deadlanes
