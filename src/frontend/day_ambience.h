#pragma once
// The street's own sound under a day, while the music is faded out: two looping beds of wind and
// distant city (one either side of the view, so the street is wide), a distant groan now and
// then from off screen on either side, and the short musical stings of a wave starting and a
// wave cleared (WaveStart, WaveCleared: the day's wave events call them). The bed fades in over
// fadeSeconds when the day starts. Its chances come from a generator of its own, so the
// game's seeded random (and with it the day) is the same with sound or without.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace deadlanes {

class DayAmbience : public engine::Component {
    DL_COMPONENT(DayAmbience)
  public:
    engine::Ref<engine::AudioSource> bedLeft;
    engine::Ref<engine::AudioSource> bedRight;
    float bedVolume = 0.6f;
    float fadeSeconds = 4;
    engine::Ref<engine::AudioSource> groanSource;
    std::vector<const engine::AudioClip*> groans;
    float groanMinSeconds = 3;
    float groanMaxSeconds = 8;
    float groanVolume = 0.9f;
    engine::Ref<engine::AudioSource> stingSource;
    const engine::AudioClip* waveStartSting = nullptr;
    const engine::AudioClip* waveClearedSting = nullptr;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<DayAmbience>& m);
    void OnStarted() override;
    void OnLateUpdate() override;

    void WaveStart();
    void WaveCleared();

  private:
    float Chance();  // 0..1
    uint32_t rng_ = 0x9e3779b9u;
    float faded_ = 0;  // seconds of fade so far
    float untilGroan_ = 2;
    float groanSide_ = 1;
};

}  // namespace deadlanes
