#pragma once
// Fires a content event when the game runs on one of the target platforms. This build's platform
// is Standalone on the desktop (Android on phones).
#include "engine/core/component.h"
#include "engine/core/event.h"

namespace deadlanes {

class BuildPlatformHandler : public engine::Component {
    DL_COMPONENT(BuildPlatformHandler)
  public:
    // A set of bits.
    enum Platform : int { None = 0, Editor = 1, Standalone = 2, Android = 4, iOS = 8, WebGL = 16 };
#if defined(__ANDROID__)
    static constexpr int current = Android;
#else
    static constexpr int current = Standalone;
#endif

    int target = None;
    engine::Event callback;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
};

}  // namespace deadlanes
