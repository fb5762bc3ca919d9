/*
 * Fits the main camera's viewport to a wanted aspect ratio and refits it when the camera or the
 * screen size changes. OnUpdate computes the rectangle with ViewportFor, stores it in kept_ and
 * has Watch attach a pre-render listener that applies it again. The first instance to start claims
 * the static pointer and does the work; OnDestroyed gives the pointer up.
 */
#include "player/camera_aspect_ratio_keeper.h"

#include "engine/core/screen.h"
#include "engine/core/world.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(CameraAspectRatioKeeper, void)

CameraAspectRatioKeeper* CameraAspectRatioKeeper::Instance = nullptr;

void CameraAspectRatioKeeper::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("aspectRatio", aspectRatio);
    v("ScreenSizeX", ScreenSizeX);
    v("ScreenSizeY", ScreenSizeY);
    v("_camera", _camera);
}

ViewportRect CameraAspectRatioKeeper::ViewportFor(int screenWidth, int screenHeight, Vec2 aspect) {
    float wanted = aspect.y != 0 ? aspect.x / aspect.y : 1.0f;
    float screen = screenHeight > 0
                       ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight)
                       : wanted;
    // For 16:9, a 2400x1080 screen gives r = 1.25 and the rectangle {0.1, 0, 0.8, 1}; 1024x768
    // gives r = 0.75 and {0, 0.125, 1, 0.75}. A zero height or a zero ratio gives r = 1, the full
    // screen.
    float r = wanted != 0 ? screen / wanted : 1.0f;
    if (r >= 1) return {(1 - 1 / r) / 2, 0, 1 / r, 1};  // bars left and right
    return {0, (1 - r) / 2, 1, r};                      // bars top and bottom
}

void CameraAspectRatioKeeper::OnStarted() {
    if (Instance && Instance != this) {
        Destroy(this);
        return;
    }
    Instance = this;
    // The root is kept, not just this object, so the whole tree above it survives the scene
    // change.
    gameObject()->world().KeepAcrossScenes(gameObject()->root());
}

void CameraAspectRatioKeeper::OnUpdate() {
    if (Instance != this) return;
    Camera* main = Camera::main();
    // Only the camera and the screen size are compared; a change to aspectRatio alone shows at the
    // next refit.
    if (_camera.get() == main && main && Screen::width() == ScreenSizeX &&
        Screen::height() == ScreenSizeY)
        return;
    _camera = main;
    if (main) {
        kept_ = ViewportFor(Screen::width(), Screen::height(), aspectRatio);
        main->rect = kept_;
        Watch(main);
    }
    ScreenSizeX = Screen::width();
    ScreenSizeY = Screen::height();
}

// Just before the camera draws, its viewport is the full screen for a moment and then the kept
// rectangle again; the renderer has cleared the whole screen to black, which paints the bars.
void CameraAspectRatioKeeper::Watch(Camera* camera) {
    if (watched_.get() == camera) return;
    if (Camera* old = watched_.get()) old->RemovePreRenderListener(listener_);
    watched_ = camera;
    // The listener reads kept_ when it runs, so a resize needs no new listener. It captures this,
    // which is why OnDestroyed must remove it.
    listener_ = camera->AddPreRenderListener([this](Camera& c) {
        c.rect = {0, 0, 1, 1};
        c.rect = kept_;
    });
}

void CameraAspectRatioKeeper::OnDestroyed() {
    if (Camera* old = watched_.get()) old->RemovePreRenderListener(listener_);
    watched_ = nullptr;
    if (Instance == this) Instance = nullptr;
}

}  // namespace deadlanes
