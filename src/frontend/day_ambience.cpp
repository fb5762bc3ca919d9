/*
 * Runs the sound around the camera. OnStarted sets both beds looping in silence, then OnLateUpdate
 * raises their volume, keeps them at the view's edges and counts down to the next groan. The wave
 * stings stand apart from this: they are played on their own source when WaveStart or WaveCleared
 * is called.
 */
#include "frontend/day_ambience.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(DayAmbience, void)

void DayAmbience::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("bedLeft", bedLeft);
    v("bedRight", bedRight);
    v("bedVolume", bedVolume);
    v("fadeSeconds", fadeSeconds);
    v("groanSource", groanSource);
    v("groans", groans);
    v("groanMinSeconds", groanMinSeconds);
    v("groanMaxSeconds", groanMaxSeconds);
    v("groanVolume", groanVolume);
    v("stingSource", stingSource);
    v("waveStartSting", waveStartSting);
    v("waveClearedSting", waveClearedSting);
}

void DayAmbience::RegisterMethods(engine::MethodTable<DayAmbience>& m) {
    m.Add("WaveStart", &DayAmbience::WaveStart);
    m.Add("WaveCleared", &DayAmbience::WaveCleared);
}

// A xorshift step: a state of 0 would stay 0 for good, so the seed must not be 0. The top 24 bits
// divided by 2^24 fit a float exactly, so the result can be 0 but stays below 1.
float DayAmbience::Chance() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void DayAmbience::OnStarted() {
    faded_ = 0;
    for (engine::AudioSource* bed : {bedLeft.get(), bedRight.get()}) {
        if (!bed) continue;
        bed->loop = true;
        // Silent before Play, so that nothing is heard at full volume before the first late update
        // sets the level.
        bed->volume = 0;
        // The two beds start apart in their loops, so they never line up into one.
        if (bed == bedRight.get() && bed->clip) bed->SetTime(bed->clipLength() * 0.37f);
        if (!bed->IsPlaying()) bed->Play();
    }
    // The first groan comes early: after 1.5 seconds with the default minimum of 3.
    untilGroan_ = groanMinSeconds * 0.5f;
}

void DayAmbience::OnLateUpdate() {
    // Unscaled time, so the fade and the groans keep their pace when game time is slowed or
    // stopped.
    const float dt = engine::Time::unscaledDeltaTime();
    // The beds and the groans stand beside the view, wherever the camera has gone.
    float centre = gameObject()->position().x, halfWidth = 5;
    if (engine::Camera* camera = engine::Camera::main()) {
        centre = camera->center().x;
        halfWidth = camera->halfExtents().x;
    }
    // The floor of 0.01 keeps a fadeSeconds of 0 from dividing by zero. With the defaults, one
    // second in, the level is 0.6 * 1 / 4 = 0.15.
    faded_ = std::min(faded_ + dt, std::max(fadeSeconds, 0.01f));
    const float level = bedVolume * faded_ / std::max(fadeSeconds, 0.01f);
    const float y = gameObject()->position().y;
    if (engine::AudioSource* l = bedLeft.get()) {
        l->volume = level;
        l->gameObject()->SetPosition(engine::Vec2(centre - halfWidth, y));
    }
    if (engine::AudioSource* r = bedRight.get()) {
        r->volume = level;
        r->gameObject()->SetPosition(engine::Vec2(centre + halfWidth, y));
    }
    engine::AudioSource* groan = groanSource.get();
    if (!groan || groans.empty()) return;
    untilGroan_ -= dt;
    if (untilGroan_ > 0) return;
    // The new wait is drawn before the playing test, so a groan that is skipped waits a whole new
    // interval and is not retried on the next frame.
    untilGroan_ = groanMinSeconds + (groanMaxSeconds - groanMinSeconds) * Chance();
    if (groan->IsPlaying()) return;  // still groaning: the next one waits its turn
    groanSide_ = Chance() < 0.5f ? -1.0f : 1.0f;
    // 1.3 to 1.9 half widths from the centre is beyond the view's edge: 6.5 to 9.5 units for a
    // half width of 5.
    groan->gameObject()->SetPosition(
        engine::Vec2(centre + groanSide_ * halfWidth * (1.3f + 0.6f * Chance()), y));
    // With three groans a chance of 0.7 gives 2.1, so index 2. The empty test above keeps size() -
    // 1 from wrapping round.
    const auto pick = std::min(groans.size() - 1, static_cast<size_t>(Chance() * groans.size()));
    groan->PlayOneShot(groans[pick], groanVolume * (0.6f + 0.4f * Chance()));
}

void DayAmbience::WaveStart() {
    if (engine::AudioSource* s = stingSource.get(); s && waveStartSting)
        s->PlayOneShot(waveStartSting);
}

void DayAmbience::WaveCleared() {
    if (engine::AudioSource* s = stingSource.get(); s && waveClearedSting)
        s->PlayOneShot(waveClearedSting);
}

}  // namespace deadlanes
