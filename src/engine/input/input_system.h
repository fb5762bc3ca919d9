#pragma once
// The input subsystem (order 100): at the start of every frame it pumps the SDL event queue (when a
// window exists), turns keyboard, mouse, touch, gamepad and text events into Input's state, and
// hands every other SDL event (window, quit, render resets) to the listeners below, which is how
// the window backend hears about resizes and closing. It is the only caller of SDL_PollEvent.
#include <functional>
#include <memory>

#include "engine/core/system.h"

namespace engine {

struct EngineOptions;

class InputSystem : public System {
  public:
    // pumpSdlEvents: read SDL's event queue every frame (needs SDL's video subsystem).
    explicit InputSystem(bool pumpSdlEvents);
    ~InputSystem() override;
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);

    void PollInput(World& world) override;

    // Converts one SDL event (an SDL_Event*) into queued input; false when it is not an input
    // event.
    static bool HandleSdlEvent(const void* sdlEvent);

    // Listeners of the SDL events that are not input (SDL_WINDOWEVENT, SDL_QUIT, ...). The
    // argument is a const SDL_Event*. An SDL_QUIT also requests the app to quit.
    static int AddSdlEventListener(std::function<void(const void* sdlEvent)> listener);
    static void RemoveSdlEventListener(int id);

  private:
    bool pump_;
    bool openedPadSubsystem_ = false;
};

}  // namespace engine
