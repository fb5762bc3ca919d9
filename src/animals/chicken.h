#pragma once
// The chicken: a small ragdoll that strolls about the player. A pet one follows from the start; a
// visitor waits hidden in the game scene and may turn up at a wave's start, 20 units ahead of the
// player (likelier on later days). Now and then it stops to lay: its first eggs are golden, after
// that it leaves droppings. It dies like any body: shot, kicked, or in a blast, in a burst of
// feathers.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class Animator;
class AudioClip;
class AudioSource;
class Rigidbody;
}  // namespace engine

namespace deadlanes {

class Body;
class StrollController;

class Chicken : public engine::Component {
    DL_COMPONENT(Chicken)
  public:
    engine::Ref<engine::Rigidbody> rb;
    bool isPet = false;
    engine::Ref<engine::Animator> animator;
    engine::Ref<StrollController> sc;
    engine::Ref<engine::AudioSource> audioSource;
    const engine::AudioClip* layEggAudio = nullptr;
    const engine::AudioClip* layShitAudio = nullptr;
    engine::Ref<Body> body;
    engine::AnimationCurve deployChance;  // chance of a visit by campaign day, over its waves
    float minLayEggInterval = 10, maxLayEggInterval = 20;
    int maxLayEgg = 1;
    int layEggCount = 0;
    engine::Ref<engine::GameObject> egg;    // the golden egg's template
    engine::Ref<engine::GameObject> shit;   // the droppings' template
    engine::Ref<engine::GameObject> diePs;  // the feathers' template
    engine::Vec2 defaultScale{1, 1};
    bool isDropEgg = false;  // laying: it stands still

    // How far ahead of the player a visitor turns up.
    static constexpr float kVisitAhead = 20;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Chicken>& m);
    void OnStarted() override;
    void OnFixedUpdate() override;
    void OnUpdate() override;

    // At a wave's start: a hidden visitor may turn up.
    void CheckAndDeploy();
    // From the body's death.
    void Die();
    void DropEggStart();
    // The laying animation's last frame: an egg (or droppings) where it stands.
    void DropEggEnd();

  private:
    void ScheduleLaying();
    void KeepToLane();
    float VisitRoll(int day);  // uniform in [0, 1]
    int waveListener_ = -1;
    uint64_t rolls_ = 0;
    engine::Handle listenedGame_;
    int lane_ = -1;
    bool dead_ = false;
};

}  // namespace deadlanes
