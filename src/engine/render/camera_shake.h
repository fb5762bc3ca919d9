#pragma once
// Camera shake: every camera of the world is drawn shifted by a short, decaying jitter. The shake
// moves only the picture, not the camera's object, so aiming and following are unaffected.
#include "engine/core/field_visitor.h"
#include "engine/core/math.h"

namespace engine {

// A plain record that game components keep as a field ("shake": {"strength": 2, ...}).
// strength: 1 moves the view by up to 0.05 world units; duration in seconds; frequency in Hz.
struct ShakePreset {
    float strength = 1;
    float duration = 0.25f;
    float frequency = 25;
    void Fields(FieldVisitor& v) {
        v("strength", strength);
        v("duration", duration);
        v("frequency", frequency);
    }
};

class CameraShake {
  public:
    // Starts a shake of every camera; shakes running at the same time add up.
    static void Shake(const ShakePreset& preset);
    // The view offset at an unscaled time (seconds); zero when nothing shakes.
    static Vec2 OffsetAt(double unscaledTime);
    // The offset now, in the current world's unscaled time.
    static Vec2 CurrentOffset();
    static int activeCount();
    static void Reset();
    static constexpr float kUnitsPerStrength = 0.05f;
};

}  // namespace engine
