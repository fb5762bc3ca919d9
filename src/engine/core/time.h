#pragma once
// Game time of the current world. Inside fixed steps, time and deltaTime are those of the step.

namespace engine {

class Time {
  public:
    static float time();            // scaled seconds since the world started
    static float deltaTime();       // of this frame, or the fixed step inside fixed steps
    static float fixedDeltaTime();  // 0.02 s
    static float unscaledDeltaTime();
    static float unscaledTime();
    static float timeScale();
    static void SetTimeScale(float scale);  // 0 pauses fixed steps and scaled schedules
    static long frameCount();
    static bool inFixedStep();
};

}  // namespace engine
