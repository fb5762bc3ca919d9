#pragma once
// Puts the platform layer's subsystems into a world. Each subsystem registers a factory with
// DL_REGISTER_SYSTEM in its own .cpp; InstallSystems creates them in ascending order.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/system.h"

namespace engine {

class World;

enum class RenderBackend { Window, Offscreen, None };

struct EngineOptions {
    bool headless = false;  // no window, no sound device, fixed frame step
    RenderBackend render = RenderBackend::Window;
    int width = 1280, height = 720;  // window or offscreen surface size in pixels
    bool fullscreen = false;
    std::string contentFolder;
    std::string language = "en";
};

using SystemFactory = std::function<std::unique_ptr<System>(World&, const EngineOptions&)>;

// order: lower runs earlier in every phase (input 100, UI 200, physics 300, animation 400,
// audio 500, network 600, render 900).
void RegisterSystemFactory(const char* name, int order, SystemFactory factory);
// Creates every registered subsystem in the world (a factory may return nullptr to opt out).
void InstallSystems(World& world, const EngineOptions& options);
const EngineOptions& CurrentEngineOptions();

// The render subsystem installs the writer of --screenshot; false when there is none or it fails.
void SetScreenshotWriter(std::function<bool(const std::string& pngPath)> writer);
bool WriteScreenshot(const std::string& pngPath);

template <class T>
struct SystemRegistrar {
    SystemRegistrar(const char* name, int order) {
        RegisterSystemFactory(name, order,
                              [](World& w, const EngineOptions& o) -> std::unique_ptr<System> {
                                  return T::Create(w, o);
                              });
    }
};

}  // namespace engine

// In a subsystem's .cpp; the class has `static std::unique_ptr<System> Create(World&, const
// EngineOptions&)`.
#define DL_REGISTER_SYSTEM(T, order)                                       \
    namespace {                                                            \
    const ::engine::SystemRegistrar<T> dl_system_registrar_##T(#T, order); \
    }
