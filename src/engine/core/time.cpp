#include "engine/core/time.h"

#include "engine/core/world.h"

namespace engine {

// Without a current world (between scenes, at shutdown, in a tool's own test) time stands
// still at its start values and a new time scale has nothing to apply to.
float Time::time() {
    World* w = World::Current();
    return w ? w->time() : 0;
}
float Time::deltaTime() {
    World* w = World::Current();
    return w ? w->deltaTime() : 0;
}
float Time::fixedDeltaTime() {
    World* w = World::Current();
    return w ? w->fixedDeltaTime() : 0.02f;
}
float Time::unscaledDeltaTime() {
    World* w = World::Current();
    return w ? w->unscaledDeltaTime() : 0;
}
float Time::unscaledTime() {
    World* w = World::Current();
    return w ? w->unscaledTime() : 0;
}
float Time::timeScale() {
    World* w = World::Current();
    return w ? w->timeScale() : 1;
}
void Time::SetTimeScale(float scale) {
    if (World* w = World::Current()) w->SetTimeScale(scale);
}
long Time::frameCount() {
    World* w = World::Current();
    return w ? w->frameCount() : 0;
}
bool Time::inFixedStep() {
    World* w = World::Current();
    return w && w->inFixedStep();
}

}  // namespace engine
