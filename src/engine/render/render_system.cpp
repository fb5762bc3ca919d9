/*
 * Draws the world with SDL into a window, into an offscreen surface, or into a temporary surface
 * made for one read of the pixels. Each frame PollInput handles events and size changes, then
 * Render prepares the visible renderers and, in a window, draws and presents; without a window the
 * drawing waits until ReadPixels asks for it. Both ways meet in DrawWith, which sorts the
 * renderers, makes missing sprite textures, bakes settled renderers into layers, draws camera by
 * camera, and ends with overlays and the fade. Impl holds the SDL objects, sizes, overlays and
 * statistics that these steps share.
 */
#include "engine/render/render_system.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/app_services.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"
#include "engine/render/baked_layer.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/canvas.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/text_drawer.h"

namespace engine {

DL_REGISTER_SYSTEM(RenderSystem, 900)

namespace {
// The system whose SaveScreenshot is the installed writer. The destructor compares against it, so
// an older system going away does not remove the writer of a newer one.
const RenderSystem* gScreenshotOwner = nullptr;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One step of the draw order: a renderer's own place, or that of a sorting group around it.
struct SortLevel {
    int layer;
    int order;
    float z;
    // Breaks ties so that the order stays the same from frame to frame. A renderer's own level has
    // the top bit set here, a group's level holds its serial as it is.
    uint64_t serial;
};

// Strict order of two levels. When neither is less than the other, all four fields match, which
// DrawOrder takes as the same group and goes on to the next level.
bool LevelLess(const SortLevel& a, const SortLevel& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // farther first
    return a.serial < b.serial;
}

// A camera tagged MainCamera wins, else the first in the list; null when there are no cameras, and
// DrawWith then leaves the texture density as it was.
Camera* PickMain(const std::vector<Camera*>& cams) {
    Camera* first = nullptr;
    for (Camera* c : cams) {
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}
}  // namespace

struct RenderSystem::Impl {
    World& world;
    RenderBackend backend;
    int width, height;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;
    // Its textures belong to `renderer`, so it must be destroyed before it.
    std::unique_ptr<RenderDevice> device;
    // True when this object started SDL's video subsystem itself, so that Close does not quit one
    // that was already running.
    bool videoInit = false;
    bool externalPump = false;
    int inputListener = 0;  // our listener on the input subsystem's pump, when it pumps
    std::function<void(const void*)> handler;
    struct Overlay {
        int id, order;
        std::function<void(Canvas&)> draw;
    };
    std::vector<Overlay> overlays;
    int nextOverlay = 1;
    // Render writes prepareMs and presentMs, DrawWith fills in the rest and replaces the whole
    // struct while doing so.
    CanvasStats stats;
    bool sceneChanged = true;                 // the next frame is a new scene's first
    int logicalWidth = 0, logicalHeight = 0;  // SetLogicalSize, 0 when the window's
    bool drawing = true;                      // SetDrawing

    Impl(World& w, RenderBackend b, int wd, int ht) : world(w), backend(b), width(wd), height(ht) {}

    // Brings width, height and Screen in line with the window. It does nothing offscreen, where
    // the size is fixed by the surface.
    void UpdateSize() {
        if (backend != RenderBackend::Window || !renderer) return;
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        SDL_GetWindowSize(window, &ww, &wh);
        // With a logical size everything is drawn in those units and SDL scales the result to the
        // window. Otherwise one unit is one output pixel, and an output size of zero leaves the
        // last good size in place.
        if (logicalWidth > 0 && logicalHeight > 0) {
            SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
            width = logicalWidth;
            height = logicalHeight;
        } else if (pw > 0 && ph > 0) {
            width = pw;
            height = ph;
        }
        Screen::SetSize(width, height);
        // On a high-density display the output has more pixels than the window has points: 2880
        // pixels over 1440 points gives 2.
        Screen::SetPixelsPerPoint(ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f);
    }

    // On failure no window or renderer is left behind, so the constructor can go on to
    // OpenOffscreen. A video subsystem started here stays up until Close.
    bool OpenWindow(bool fullScreen) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                Log::Error(std::string("render: no video device (") + SDL_GetError() +
                           "); drawing offscreen instead");
                return false;
            }
            videoInit = true;
        }
        // SDL reads this hint when a texture is created, so it has to be set before the first one.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow("Deadlanes", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, flags);
        if (!window) {
            Log::Error(std::string("render: could not open a window (") + SDL_GetError() +
                       "); drawing offscreen instead");
            return false;
        }
        std::string driver = Settings::GetString("renderDriver", "");
        Uint32 rflags = Settings::GetBool("vsync", true) ? SDL_RENDERER_PRESENTVSYNC : 0;
        // The setting "software" skips the accelerated attempt. The software renderer below is
        // also the fallback when that attempt fails, and it is made without the vsync flag.
        if (driver != "software")
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | rflags);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            Log::Error(std::string("render: no renderer for the window (") + SDL_GetError() +
                       "); drawing offscreen instead");
            SDL_DestroyWindow(window);
            // Close and PollInput test this pointer, so it must not outlive the window.
            window = nullptr;
            return false;
        }
        Screen::ReportFullScreen(fullScreen);
        UpdateSize();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        Log::Info("render: window " + std::to_string(width) + "x" + std::to_string(height) + " (" +
                  (info.name ? info.name : "?") + ")");
        return true;
    }

    // The software renderer draws straight into the surface's memory, so the surface has to live
    // as long as the renderer does.
    bool OpenOffscreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) {
            Log::Error(std::string("render: could not make an offscreen surface: ") +
                       SDL_GetError());
            return false;
        }
        renderer = SDL_CreateSoftwareRenderer(surface);
        if (!renderer) {
            Log::Error(std::string("render: no software renderer: ") + SDL_GetError());
            SDL_FreeSurface(surface);
            surface = nullptr;
            return false;
        }
        return true;
    }

    // Goes from the dependent to what it depends on: textures, renderer, then the window or
    // surface drawn into. Each pointer is cleared, so a second call finds nothing to do.
    void Close() {
        device.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        if (surface) SDL_FreeSurface(surface);
        surface = nullptr;
        if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoInit = false;
    }

    // The renderers in draw order; `places`, when given, gets each one's outermost place in the
    // order (its outermost sorting group's layer and order, else its own).
    std::vector<Renderer*> DrawOrder(std::vector<std::pair<int, int>>* places = nullptr) const {
        std::vector<Renderer*> list;
        Renderer::CollectVisible(world, list);
        const size_t n = list.size();
        std::vector<SortLevel> levels;
        // Renderer i owns levels[start[i]] up to levels[start[i + 1]], and the extra entry closes
        // the last range. With renderer 0 inside one group and renderer 1 in none, there are 2 + 1
        // levels and start is {0, 2, 3}.
        std::vector<uint32_t> start(n + 1, 0);
        levels.reserve(n);
        // With no group enabled the walk up the parents is skipped for every renderer, and each
        // has a single level.
        const bool groups = SortingGroup::AnyEnabled();
        std::vector<SortingGroup*> chain;
        for (size_t i = 0; i < n; ++i) {
            Renderer* r = list[i];
            start[i] = static_cast<uint32_t>(levels.size());
            if (groups) {
                chain.clear();
                // Starts at the renderer's own object, so a group on that object counts too. The
                // chain comes out innermost first and is read backwards below, because the
                // outermost group has to be compared first.
                for (const GameObject* o = r->gameObject(); o; o = o->parent())
                    if (SortingGroup* g = SortingGroup::On(o)) chain.push_back(g);
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    SortingGroup* g = *it;
                    levels.push_back({g->sortingLayerValue(), g->sortingOrder,
                                      g->gameObject()->position().z, g->serial()});
                }
            }
            // The renderer's own place is its last level, so every range has at least one entry.
            // The top bit puts it after a group whose serial lacks that bit when layer, order and
            // z are all equal.
            levels.push_back({r->sortingLayerValue(), r->sortingOrder,
                              r->gameObject()->position().z, r->serial() | (uint64_t{1} << 63)});
        }
        start[n] = static_cast<uint32_t>(levels.size());
        std::vector<uint32_t> idx(n);
        for (size_t i = 0; i < n; ++i) idx[i] = static_cast<uint32_t>(i);
        // Compares level by level from the outermost, which keeps the members of a group together.
        // A renderer of order 1 in a group of order 5 is drawn after a lone renderer of order 3 in
        // the same layer: 5 against 3 decides, and the 1 is never looked at.
        std::sort(idx.begin(), idx.end(), [&](uint32_t a, uint32_t b) {
            uint32_t ia = start[a], ea = start[a + 1], ib = start[b], eb = start[b + 1];
            for (; ia < ea && ib < eb; ++ia, ++ib) {
                if (LevelLess(levels[ia], levels[ib])) return true;
                if (LevelLess(levels[ib], levels[ia])) return false;
            }
            // Reached when one range is the start of the other: the shorter goes first. Comparing
            // a renderer with itself gives false, as std::sort requires.
            return (ea - start[a]) < (eb - start[b]);
        });
        std::vector<Renderer*> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = list[idx[i]];
        if (places) {
            places->resize(n);
            for (size_t i = 0; i < n; ++i) {
                // The first level of a range is the outermost group, or the renderer itself when
                // it is in none.
                const SortLevel& top = levels[start[idx[i]]];
                (*places)[i] = {top.layer, top.order};
            }
        }
        return out;
    }

    // Settled renderers are drawn from baked layers, one per place in the order: `layerOf[i]`
    // is the layer drawn instead of order[i] (nullptr: drawn itself), `first[i]` whether the
    // layer's picture goes there (at its first member).
    void BakeLayers(RenderDevice& dev, int cameraIndex, const Camera& cam,
                    const std::vector<Renderer*>& order,
                    const std::vector<std::pair<int, int>>& places, uint32_t mask, int w, int h,
                    std::vector<BakedLayer*>& layerOf, std::vector<char>& first,
                    CanvasStats& counts) {
        const size_t n = order.size();
        // The caller uses the same two vectors for each camera, so the last camera's answers must
        // be wiped even when nothing is baked for this one.
        layerOf.assign(n, nullptr);
        first.assign(n, 0);
        std::map<std::pair<int, int>, std::vector<size_t>> groups;
        for (size_t i = 0; i < n; ++i) {
            Renderer* r = order[i];
            // Must be the same mask test as in DrawWith's draw loop: a layer's picture is drawn at
            // its first member's turn, and a member skipped there would take the whole picture
            // with it. The & 31 keeps the shift within the 32 bits.
            if (!(mask & (1u << (r->gameObject()->layer() & 31))) || !r->IsSettled()) continue;
            groups[places[i]].push_back(i);
        }
        if (groups.empty()) return;
        BakedLayer::View view{cam.center(), cam.halfExtents(), cam.pixelRect(), w, h,
                              dev.density()};
        std::vector<BakedLayer::Member> members;
        std::vector<size_t> baked;
        for (auto& [place, items] : groups) {
            members.clear();
            baked.clear();
            for (size_t i : items) {
                uint64_t sig = 0;
                // A renderer that gives no signature keeps a null layerOf and draws itself.
                if (!order[i]->BakeSignature(sig)) continue;
                members.push_back({order[i], order[i]->serial(), sig});
                baked.push_back(i);
            }
            if (members.empty()) continue;
            // The pointer kept in layerOf stays good for the whole frame, since layers are dropped
            // in EndFrame, after all drawing.
            BakedLayer& layer = dev.Layer(cameraIndex, place.first, place.second);
            // Drawn into memory the picture is blended texel for texel: it slides by whole
            // pixels only.
            const bool exact = dev.targetSurface() != nullptr;
            // Redraws that can wait are spread over frames, one layer a frame.
            const bool spare = counts.layersRedrawn == 0;
            // `counts` is shared by all cameras of the frame, so `spare` turns false after the
            // first redraw of any of them.
            switch (layer.Refresh(dev, members, view, world.unscaledTime(), exact, spare)) {
                case BakedLayer::Update::Redrawn:
                    ++counts.layersRedrawn;
                    break;
                case BakedLayer::Update::Added:
                    ++counts.layersAddedTo;
                    break;
                case BakedLayer::Update::Kept:
                    break;
            }
            ++counts.layers;
            counts.layerBytes += layer.bytes();
            for (size_t i : baked) layerOf[i] = &layer;
            // Indices were gathered in ascending draw order, so the front one is the member whose
            // turn comes first.
            first[baked.front()] = 1;
        }
    }

    // Takes the device as a parameter because ReadPixels also calls it with a temporary one.
    // Statistics, overlays and the scene flag are those of Impl in either case.
    void DrawWith(RenderDevice& dev, int w, int h) {
        SDL_Renderer* sdl = dev.renderer();
        Screen::SetSize(w, h);
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);  // letterbox bars and uncovered screen are black
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);

        auto started = Clock::now();
        std::vector<std::pair<int, int>> places;
        std::vector<Renderer*> order = DrawOrder(&places);
        const double orderMs = MsSince(started);
        double layersMs = 0;
        std::vector<Camera*> cams = Camera::AllCameras(world);
        // The density has to be set before PrepareSprites, which makes textures to fit it.
        if (Camera* main = PickMain(cams)) {
            ViewportRect r = main->pixelRect();
            // Pixels per world unit: orthographicSize is half the height seen, so a view 1080
            // pixels high with size 5 gives 1080 / 10 = 108. A size of zero or less falls back to
            // each sprite's own density.
            dev.SetDensity(main->orthographicSize > 0 ? r.height / (2 * main->orthographicSize)
                                                      : 0);
        }
        // The sprites new to this frame are made together. After a scene change, those of its
        // hidden objects and templates too (a pool's spares, the zombies of the waves to come),
        // while the picture is still behind the fade.
        std::vector<const Sprite*> sprites;
        // Nulls and repeats may go in, PrepareSprites skips both.
        for (Renderer* r : order) sprites.push_back(r->drawnSprite());
        if (sceneChanged) {
            sceneChanged = false;
            std::vector<Renderer*> all;
            Renderer::CollectAll(world, all);
            for (Renderer* r : all) sprites.push_back(r->drawnSprite());
        }
        const int madeSprites = dev.PrepareSprites(sprites);
        // When nothing was made, the short time of the check is not listed here and ends up in
        // camerasMs.
        const double spritesMs = madeSprites > 0 ? MsSince(started) - orderMs : 0;
        Canvas canvas(dev, w, h);
        Vec2 shake = CameraShake::OffsetAt(world.unscaledTime());
        std::vector<BakedLayer*> layerOf;
        std::vector<char> first;
        CanvasStats layerCounts;
        int cameraIndex = 0;
        for (Camera* cam : cams) {
            // Runs before the camera's rectangle, mask and centre are read, so changes made by it
            // count in this frame. The draw order and texture density are settled already.
            cam->NotifyPreRender();
            ViewportRect r = cam->pixelRect();
            if (r.width <= 0 || r.height <= 0) continue;
            if (cam->clearBackground) {
                canvas.BeginScreen();
                Color bg = cam->backgroundColor;
                bg.a = 1;
                canvas.FillRect(r, bg);
            }
            uint32_t mask = static_cast<uint32_t>(cam->cullingMask);
            auto baking = Clock::now();
            // The index is part of the layer's key and counts just the cameras that get this far,
            // so one with an empty rectangle takes no number.
            BakeLayers(dev, cameraIndex++, *cam, order, places, mask, w, h, layerOf, first,
                       layerCounts);
            layersMs += MsSince(baking);
            canvas.BeginCamera(cam->center() + shake, cam->halfExtents(), r);
            // Layers are baked without the shake and shifted by it in pixels.
            const float shakeX = shake.x * canvas.pixelsPerUnit(),
                        shakeY = -shake.y * canvas.pixelsPerUnit();
            // The camera moving one way shifts the baked picture the other way. At 100 pixels per
            // unit a shake of (0.1, 0.1) gives shakeX 10 and shakeY -10, as pixel rows count
            // downwards; the layer is drawn at (-10, 10), left and down.
            for (size_t i = 0; i < order.size(); ++i) {
                Renderer* rd = order[i];
                if (!(mask & (1u << (rd->gameObject()->layer() & 31)))) continue;
                // Baked members after the first draw nothing, since the layer's picture already
                // shows them.
                if (!layerOf[i])
                    rd->Draw(canvas);
                else if (first[i])
                    layerOf[i]->Draw(canvas, -shakeX, -shakeY);
            }
            canvas.Flush();
        }
        auto overlaysStarted = Clock::now();
        // What remains of the time so far once ordering, sprite making and baking are taken out.
        const double camerasMs =
            std::chrono::duration<double, std::milli>(overlaysStarted - started).count() - orderMs -
            spritesMs - layersMs;
        canvas.BeginScreen();
        // Stable, so overlays of equal order are drawn in the order they were added.
        std::stable_sort(overlays.begin(), overlays.end(),
                         [](const Overlay& a, const Overlay& b) { return a.order < b.order; });
        // A callback may add or remove overlays while the loop runs; working on a copy keeps the
        // loop valid, and the change shows in the next frame.
        auto copy = overlays;
        for (auto& o : copy) o.draw(canvas);
        // Drawn last, so it covers the overlays as well as the scene.
        Color fade = world.fadeOverlay();
        if (fade.a > 0) canvas.FillRect({0, 0, static_cast<float>(w), static_cast<float>(h)}, fade);
        canvas.Flush();
        const double overlaysMs = MsSince(overlaysStarted);
        // Render measured this before the drawing began; the assignment below would lose it.
        const double prepareMs = stats.prepareMs;
        stats = canvas.stats();
        stats.layers = layerCounts.layers;
        stats.layersRedrawn = layerCounts.layersRedrawn;
        stats.layersAddedTo = layerCounts.layersAddedTo;
        stats.layerBytes = layerCounts.layerBytes;
        stats.prepareMs = prepareMs;
        stats.orderMs = orderMs;
        stats.spritesMs = spritesMs;
        stats.spritesMade = madeSprites;
        stats.layersMs = layersMs;
        stats.camerasMs = camerasMs;
        stats.overlaysMs = overlaysMs;
        SDL_RenderSetClipRect(sdl, nullptr);
        // Comes after the last flush because it may free layers, atlas pages and text textures
        // that this frame has drawn from.
        dev.EndFrame();
    }
};

std::unique_ptr<System> RenderSystem::Create(World& world, const EngineOptions& options) {
    TextDrawer::SetContentFolder(options.contentFolder);
    // Headless runs never open a window, whatever the backend says.
    RenderBackend backend = options.headless && options.render == RenderBackend::Window
                                ? RenderBackend::None
                                : options.render;
    return std::make_unique<RenderSystem>(world, backend, options.width, options.height,
                                          options.fullscreen);
}

// Sizes are raised to at least 1. A backend that cannot be opened gives way to the next: window,
// then offscreen, then none, so backend() may differ from what was asked for.
RenderSystem::RenderSystem(World& world, RenderBackend backend, int width, int height,
                           bool fullScreen)
    : impl_(std::make_unique<Impl>(world, backend, std::max(width, 1), std::max(height, 1))) {
    Impl& m = *impl_;
    if (m.backend == RenderBackend::Window && !m.OpenWindow(fullScreen))
        m.backend = RenderBackend::Offscreen;
    if (m.backend == RenderBackend::Offscreen && !m.OpenOffscreen())
        m.backend = RenderBackend::None;
    if (m.renderer) m.device = std::make_unique<RenderDevice>(m.renderer);
    // Only the offscreen backend has a surface; with it set, the device offers worker threads and
    // keeps every sprite's pixels in memory.
    if (m.device && m.surface) m.device->SetTargetSurface(m.surface);
    Screen::SetSize(m.width, m.height);
    gScreenshotOwner = this;
    // The writer captures this system, so the destructor has to take it away again.
    SetScreenshotWriter([this](const std::string& path) { return SaveScreenshot(path); });
}

RenderSystem::~RenderSystem() {
    // The listener captures this system too and would otherwise be called after its end.
    if (impl_->inputListener) InputSystem::RemoveSdlEventListener(impl_->inputListener);
    if (gScreenshotOwner == this) {
        SetScreenshotWriter(nullptr);
        gScreenshotOwner = nullptr;
    }
    impl_->Close();
}

RenderSystem* RenderSystem::Current() {
    World* w = World::Current();
    return w ? w->GetSystem<RenderSystem>() : nullptr;
}

RenderBackend RenderSystem::backend() const {
    return impl_->backend;
}
int RenderSystem::width() const {
    return impl_->width;
}
int RenderSystem::height() const {
    return impl_->height;
}
const CanvasStats& RenderSystem::lastStats() const {
    return impl_->stats;
}
// 0 means either that there is no device or that sprites use their own densities.
float RenderSystem::textureDensity() const {
    return impl_->device ? impl_->device->density() : 0;
}
std::vector<Renderer*> RenderSystem::DrawOrder() const {
    return impl_->DrawOrder();
}

// Called for events that PollInput takes from SDL itself, after HandleWindowEvent; not when an
// InputSystem pumps.
void RenderSystem::SetEventHandler(std::function<void(const void*)> handler) {
    impl_->handler = std::move(handler);
}
// When set, PollInput leaves SDL's queue alone, and window events have to come in through
// HandleWindowEvent.
void RenderSystem::SetExternalEventPump(bool external) {
    impl_->externalPump = external;
}

// The pointer must lead to an SDL_Event. Events of other windows are ignored by comparing window
// ids.
void RenderSystem::HandleWindowEvent(const void* sdlEvent) {
    Impl& m = *impl_;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
            RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (m.window && e.window.windowID == SDL_GetWindowID(m.window)) {
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    m.UpdateSize();
                else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                    RequestQuit();
            }
            break;
        case SDL_KEYDOWN:
            // Key repeats are left out, else holding the key down would flip the mode over and
            // over. This just records the wish; PollInput switches the window.
            if (!e.key.repeat &&
                (e.key.keysym.sym == SDLK_F11 ||
                 (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                Screen::SetFullScreen(!Screen::fullScreen());
            break;
        default:
            break;
    }
}

void RenderSystem::PollInput(World& world) {
    Impl& m = *impl_;
    if (m.backend != RenderBackend::Window) return;
    // With an input subsystem in the world, it pumps SDL (it runs first) and passes the window
    // events on to us; full-screen keys are then read from its key state.
    if (world.GetSystem<InputSystem>()) {
        // Registered once, on the first poll that finds an InputSystem; the id also tells the
        // destructor what to remove.
        if (!m.inputListener)
            m.inputListener =
                InputSystem::AddSdlEventListener([this](const void* e) { HandleWindowEvent(e); });
        if (Input::GetKeyDown(Key::F11) ||
            (Input::GetKeyDown(Key::Return) &&
             (Input::GetKey(Key::LeftAlt) || Input::GetKey(Key::RightAlt))))
            Screen::SetFullScreen(!Screen::fullScreen());
    } else if (!m.externalPump) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            HandleWindowEvent(&e);
            if (m.handler) m.handler(&e);
        }
    }
    // Carries out requests from any caller of Screen::SetFullScreen, once the events are handled.
    // The size is read again because the switch changes the output.
    if (Screen::fullScreenRequestPending() && m.window) {
        bool want = Screen::fullScreen();
        SDL_SetWindowFullscreen(m.window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        Screen::ReportFullScreen(want);
        m.UpdateSize();
    }
}

void RenderSystem::SceneLoaded(World&) {
    impl_->sceneChanged = true;
}

// Turning this off stops Render, preparation included, while ReadPixels and screenshots still
// draw.
void RenderSystem::SetDrawing(bool on) {
    impl_->drawing = on;
}

void RenderSystem::Render(World&) {
    Impl& m = *impl_;
    if (m.backend == RenderBackend::None || !m.drawing) return;
    auto started = Clock::now();
    std::vector<Renderer*> list;
    Renderer::CollectVisible(m.world, list);
    float dt = m.world.unscaledDeltaTime();
    // Every visible renderer is prepared before any is drawn, offscreen as well, so a later
    // ReadPixels finds them up to date.
    for (Renderer* r : list) r->PrepareFrame(dt);
    m.stats.prepareMs = MsSince(started);
    m.stats.presentMs = 0;
    if (m.backend == RenderBackend::Window) {
        DrawFrame();
        auto presenting = Clock::now();
        SDL_RenderPresent(m.renderer);
        // Written after DrawFrame, which replaces the stats. With vsync on, this includes the wait
        // for the display.
        m.stats.presentMs = MsSince(presenting);
    }
    // Offscreen frames are drawn when their pixels are read.
}

// Zero or less in either direction returns to the window's own size. An offscreen system stores
// the values but keeps the size of its surface.
void RenderSystem::SetLogicalSize(int width, int height) {
    Impl& m = *impl_;
    m.logicalWidth = std::max(width, 0);
    m.logicalHeight = std::max(height, 0);
    if (m.backend == RenderBackend::Window && m.renderer) {
        // UpdateSize passes on positive sizes only, so SDL's scaling has to be switched off here.
        if (m.logicalWidth == 0 || m.logicalHeight == 0) SDL_RenderSetLogicalSize(m.renderer, 0, 0);
        m.UpdateSize();
    } else if (m.backend == RenderBackend::None && m.logicalWidth > 0 && m.logicalHeight > 0) {
        // Nothing is open with this backend, so the size can simply change; ReadPixels makes its
        // temporary surface to match.
        m.width = m.logicalWidth;
        m.height = m.logicalHeight;
        Screen::SetSize(m.width, m.height);
    }
}

void RenderSystem::DrawFrame() {
    Impl& m = *impl_;
    if (!m.device) return;
    m.UpdateSize();
    m.DrawWith(*m.device, m.width, m.height);
}

// Draws a fresh frame and returns it as RGBA bytes, rows packed without padding. False means that
// the surface, renderer or pixel copy failed.
bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    Impl& m = *impl_;
    width = m.width;
    height = m.height;
    // The cast makes the product a size_t before it grows: 1280 x 720 needs 3,686,400 bytes.
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    if (m.backend == RenderBackend::None) {
        // Draw once on a temporary software surface of the configured size.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
        if (!r) {
            if (s) SDL_FreeSurface(s);
            return false;
        }
        {
            // The block ends the device before its renderer is destroyed below. Being new, it
            // makes all its textures and layers again on every call.
            RenderDevice dev(r);
            dev.SetTargetSurface(s);
            m.DrawWith(dev, width, height);
            SDL_RenderFlush(r);
        }
        SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch,
                          SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
        return true;
    }
    DrawFrame();
    if (m.backend == RenderBackend::Offscreen) {
        // SDL queues draw commands; without the flush the surface could lack the last of them.
        SDL_RenderFlush(m.renderer);
        return SDL_ConvertPixels(width, height, m.surface->format->format, m.surface->pixels,
                                 m.surface->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                 width * 4) == 0;
    }
    // Read before presenting, because the back buffer's content is undefined afterwards.
    bool ok = SDL_RenderReadPixels(m.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(),
                                   width * 4) == 0;
    SDL_RenderPresent(m.renderer);
    return ok;
}

bool RenderSystem::SaveScreenshot(const std::string& pngPath) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) return false;
    // The surface borrows the memory of `rgba` without copying it, so the vector has to outlive
    // it. Freeing the surface leaves the vector alone.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, pngPath.c_str()) == 0;
    if (!ok) Log::Error("render: could not write " + pngPath + ": " + IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

// Lower orders are drawn first and so lie underneath. Ids start at 1 and are not used again after
// removal.
int RenderSystem::AddOverlay(int order, std::function<void(Canvas&)> draw) {
    int id = impl_->nextOverlay++;
    impl_->overlays.push_back({id, order, std::move(draw)});
    return id;
}

// An unknown id changes nothing. An overlay removed during a frame's overlay drawing may still be
// drawn in that frame, from the copy.
void RenderSystem::RemoveOverlay(int id) {
    auto& o = impl_->overlays;
    o.erase(std::remove_if(o.begin(), o.end(), [id](const Impl::Overlay& x) { return x.id == id; }),
            o.end());
}

}  // namespace engine
