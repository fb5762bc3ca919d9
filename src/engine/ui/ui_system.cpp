/*
 * Connects the event system to the frame: PollInput processes pointers, and an overlay registered
 * with the render system lays out and draws. Both use the layout owned by the event system.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/render/render_system.h"
#include "engine/text/localization.h"
#include "engine/ui/event_system.h"

namespace engine::ui {

DL_REGISTER_SYSTEM(UiSystem, 200)

std::unique_ptr<System> UiSystem::Create(World& world, const EngineOptions& options) {
    Localization::SetLanguage(options.language);
    return std::make_unique<UiSystem>(world);
}

UiSystem::UiSystem(World& world)
    : world_(world),
      events_(std::make_unique<EventSystem>()),
      alive_(std::make_shared<bool>(true)) {}

// The overlay holds raw pointers into this object and may outlive it; clearing the flag makes it
// return before using them.
UiSystem::~UiSystem() {
    *alive_ = false;
}

void UiSystem::AttachOverlay() {
    if (overlayAttached_) return;
    RenderSystem* rs = world_.GetSystem<RenderSystem>();
    // With no render system yet, the flag stays unset and the next PollInput or Render tries
    // again. Once set, it prevents a second overlay, which would draw everything twice.
    if (!rs) return;
    overlayAttached_ = true;
    std::weak_ptr<bool> alive = alive_;
    EventSystem* events = events_.get();
    World* world = &world_;
    rs->AddOverlay(0, [alive, events, world](engine::Canvas& canvas) {
        auto a = alive.lock();
        if (!a || !*a) return;
        // Lay out again: the frame's scripts may have moved or changed things since input.
        events->layout().Update(*world, Screen::width(), Screen::height());
        events->layout().Draw(canvas);
    });
}

void UiSystem::PollInput(World& world) {
    AttachOverlay();
    events_->Process(world, Screen::width(), Screen::height());
}

void UiSystem::Render(World&) {
    AttachOverlay();
}

void UiSystem::SceneUnloading(World&) {
    events_->ReleaseAllPointers();
}

}  // namespace engine::ui
