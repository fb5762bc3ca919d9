#pragma once
// A frame-time read-out in the upper-left corner: smoothed frame time and frames per second,
// and " Low Memory" once the system has warned.
#include <string>

#include "engine/core/component.h"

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

  private:
    int lowMemoryListener_ = 0;
    int overlay_ = 0;
};

}  // namespace deadlanes
