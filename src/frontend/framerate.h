#pragma once
// A frame-time read-out in the upper-left corner: smoothed frame time and frames per second,
// and " Low Memory" once the system has warned.
#include <string>

#include "engine/core/component.h"
#include "engine/render/camera.h"

namespace deadlanes {

class Framerate : public engine::Component {
    DL_COMPONENT(Framerate)
  public:
    float deltaTime = 0;
    bool lowMemory = false;

    void Fields(engine::FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnUpdate() override;

    std::string Text() const;
    // Font size for a screen height (pixels).
    static int FontSize(int screenHeight) { return screenHeight * 2 / 50; }
    // The read-out's box (screen pixels, origin bottom-left) for text of the measured size: a
    // margin in from the top-left corner that also holds the shadow, wholly on the screen.
    static engine::ViewportRect ReadoutRect(int screenWidth, int screenHeight,
                                            engine::Vec2 textSize);
    static constexpr float kShadowOffset = 2;

  private:
    int lowMemoryListener_ = 0;
    int overlay_ = 0;
};

}  // namespace deadlanes
