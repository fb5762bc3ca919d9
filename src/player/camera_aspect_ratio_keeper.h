#pragma once
// Keeps the picture at a fixed aspect ratio: the main camera's viewport is narrowed so black bars
// fill the rest of the screen (left and right on wide screens, top and bottom on tall ones).
// One instance lives across scene changes.
#include "engine/core/component.h"
#include "engine/render/camera.h"

namespace deadlanes {

class CameraAspectRatioKeeper : public engine::Component {
    DL_COMPONENT(CameraAspectRatioKeeper)
  public:
    static CameraAspectRatioKeeper* Instance;

    engine::Vec2 aspectRatio{16, 9};
    int ScreenSizeX = 0;
    int ScreenSizeY = 0;
    engine::Ref<engine::Camera> _camera;

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;
    void OnDestroyed() override;

    // The viewport that keeps aspectRatio on a screen of the given size.
    static engine::ViewportRect ViewportFor(int screenWidth, int screenHeight,
                                            engine::Vec2 aspectRatio);

  private:
    void Watch(engine::Camera* camera);
    engine::Ref<engine::Camera> watched_;
    int listener_ = 0;
    engine::ViewportRect kept_;
};

}  // namespace deadlanes
