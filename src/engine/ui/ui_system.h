#pragma once
// The UI subsystem (order 200): at the start of every frame, after input, it lays out the
// canvases and routes pointer input through its event system; the canvases are drawn by an
// overlay of the render subsystem, after the world and before the scene-change fade. It also
// sets the language of the texts from the engine options (--lang).
#include <memory>

#include "engine/core/system.h"

namespace engine {
struct EngineOptions;
}

namespace engine::ui {

class EventSystem;

class UiSystem : public System {
  public:
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);
    explicit UiSystem(World& world);
    ~UiSystem() override;

    void PollInput(World& world) override;
    void Render(World& world) override;
    void SceneUnloading(World& world) override;

    EventSystem& eventSystem() { return *events_; }

  private:
    void AttachOverlay();
    World& world_;
    std::unique_ptr<EventSystem> events_;
    std::shared_ptr<bool> alive_;
    bool overlayAttached_ = false;
};

}  // namespace engine::ui
