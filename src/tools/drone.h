#pragma once
// The drone: a small flying gun that comes along as a companion. It hovers just behind and above
// the player, turns its gun towards the first zombie inside its detection area and fires every
// fireInterval seconds. With its magazine empty it flies off up and back, stays away for a while
// that grows the further right the player has walked, and comes back with a full magazine. The
// item bar's companion button switches its attack on and off (in the playground it also switches
// the drone itself off and hides its body).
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

class Weapon;
class Zombie;

class Drone : public engine::Component {
    DL_COMPONENT(Drone)
  public:
    engine::Ref<engine::Animator> animator;  // float "Blend" (horizontal lag), trigger "Fire"
    engine::Ref<engine::AudioSource> engineAudioSource;
    const engine::AudioClip* outAudio = nullptr;  // leaving
    const engine::AudioClip* inAudio = nullptr;   // coming back
    engine::Ref<Weapon> weapon;                   // its ammo and capacity drive leaving
    float fireInterval = 1;
    float reloadTime = 5;  // the base time away
    bool isLeave = false;
    bool isLeaveFired = false;                 // from the empty magazine until it is back
    std::vector<engine::Ref<Zombie>> targets;  // zombies in the area, in order of entry
    bool canAttack = false;                    // the companion button's switch

    // Where it hovers beside the player, and the further offset while it is away.
    static constexpr float kHoverX = -1, kHoverY = 0.3f;
    static constexpr float kAwayX = -6, kAwayY = 2;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Drone>& m);
    void OnStarted() override;
    void OnUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void CheckFire();
    void Leave();
    void Enter();
    void Aiming();
};

}  // namespace deadlanes
