#pragma once
// Support fire used like a companion: while enabled it launches a shell every minInterval to
// maxInterval seconds as long as there are zombies; each shell bursts near a random zombie (or
// beside the player when its targets died in flight).
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class AudioSource;
}

namespace deadlanes {

class Mortar : public engine::Component {
    DL_COMPONENT(Mortar)
  public:
    engine::Ref<engine::AudioSource> audioSource;       // launch sound
    engine::Ref<engine::GameObject> explosionTemplate;  // the shell's burst
    engine::Vec2 offset{0, 0};                          // aim from the player with no zombie
    engine::Vec2 radius{1, 0.5f};                       // scatter around the aim point
    float minY = -2.4f, maxY = -0.2f;
    float minInterval = 6, maxInterval = 10;
    float launchDuration = 1.2f;  // flight time
    float launchCountdown = 0;
    engine::Ref<engine::GameObject> shellTemplate;  // drawn falling on the burst point, or none

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<Mortar>& m);
    void OnStarted() override;
    void OnUpdate() override;

    void Launch();
    void Exploe();
    void ScheduleNextLaunch();
};

}  // namespace deadlanes
