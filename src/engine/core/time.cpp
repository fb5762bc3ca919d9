#include "engine/core/time.h"

#include "engine/core/world.h"

namespace engine {

float Time::time() {
    return World::Current()->time();
}
float Time::deltaTime() {
    return World::Current()->deltaTime();
}
float Time::fixedDeltaTime() {
    return World::Current()->fixedDeltaTime();
}
float Time::unscaledDeltaTime() {
    return World::Current()->unscaledDeltaTime();
}
float Time::unscaledTime() {
    return World::Current()->unscaledTime();
}
float Time::timeScale() {
    return World::Current()->timeScale();
}
void Time::SetTimeScale(float scale) {
    World::Current()->SetTimeScale(scale);
}
long Time::frameCount() {
    return World::Current()->frameCount();
}
bool Time::inFixedStep() {
    return World::Current()->inFixedStep();
}

}  // namespace engine
