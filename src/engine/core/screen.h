#pragma once
// The size of the picture the game draws into, in pixels. Screen points have their origin at the
// bottom-left corner and y pointing up (as viewport rectangles and the UI do).
#include "engine/core/math.h"

namespace engine {

class Screen {
  public:
    static int width();
    static int height();
    // Set by the render backend when the window or surface changes size (and by tests).
    static void SetSize(int width, int height);
    // Output pixels per window point (2 on a high-DPI display, 1 elsewhere).
    static float pixelsPerPoint();
    static void SetPixelsPerPoint(float scale);
    // SDL window coordinates (points, origin top-left, y down) to screen pixels (y up).
    static Vec2 FromWindowPoint(float x, float y);

    static bool fullScreen();
    // Asks the window to enter or leave full screen (applied at the start of the next frame).
    static void SetFullScreen(bool on);
    // The window backend reports the state it has reached.
    static void ReportFullScreen(bool on);
    static bool fullScreenRequestPending();
};

}  // namespace engine
