#pragma once
// Draws the world at the end of every frame through the cameras, then the overlays (UI) and the
// scene-change fade. Three backends (EngineOptions.render):
//   Window    an SDL window (resizable, F11 / Alt+Enter or Screen::SetFullScreen toggles full
//             screen, high-DPI aware: Screen sizes are output pixels);
//   Offscreen a software surface, no display needed; drawn when pixels are read (screenshots,
//   tests); None      nothing is drawn; cameras, Screen and screen-to-world still work at the given
//   size.
//
// SDL events: when the world has an InputSystem, it pumps SDL's queue (it runs first) and hands the
// window events to this system through its listener list; the full-screen keys (F11, Alt+Enter)
// are read from Input. Without one (tools, render tests), this system pumps the queue itself in
// the window backend, handles window events (close -> RequestQuit, resize, F11) and hands every
// event to the handler set with SetEventHandler. Anything else that pumps SDL calls
// SetExternalEventPump(true) and forwards each event to HandleWindowEvent.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/engine.h"

namespace engine {

class Canvas;
class Renderer;
struct CanvasStats;

class RenderSystem : public System {
  public:
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);
    RenderSystem(World& world, RenderBackend backend, int width, int height,
                 bool fullScreen = false);
    ~RenderSystem() override;

    // The render system of the current world, or nullptr.
    static RenderSystem* Current();

    RenderBackend backend() const;
    int width() const;
    int height() const;

    void PollInput(World& world) override;
    void Render(World& world) override;
    void SceneLoaded(World& world) override;

    // The picture's size as the game sees it, whatever the window's: a window shows it scaled
    // to fit, with bars (a replay made in another window plays so). 0, 0 follows the window.
    void SetLogicalSize(int width, int height);

    // Off: the frames draw nothing (the window keeps its last picture). Nothing the game keeps
    // depends on drawing, so a replay played fast draws only every few frames.
    void SetDrawing(bool on);

    // Draws the world's current state now (without showing it in the window).
    void DrawFrame();
    // The pixels of a frame drawn now: RGBA bytes, rows from the top. False with no picture.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Draws the current state and writes it as a PNG (the None backend draws offscreen for it).
    bool SaveScreenshot(const std::string& pngPath);

    // Renderers of the world in the order they are drawn (every camera uses this order).
    std::vector<Renderer*> DrawOrder() const;
    // Counters of the last frame drawn.
    const CanvasStats& lastStats() const;

    // ---- events
    void SetEventHandler(std::function<void(const void* sdlEvent)> handler);
    void SetExternalEventPump(bool external);
    // Handles one SDL event if it concerns the window (quit, resize, full-screen keys).
    void HandleWindowEvent(const void* sdlEvent);

    // ---- overlays: drawn after every camera in ascending order, in screen pixels (y up).
    int AddOverlay(int order, std::function<void(Canvas&)> draw);
    void RemoveOverlay(int id);

    // Texture density in use (pixels per world unit), following the main camera.
    float textureDensity() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
