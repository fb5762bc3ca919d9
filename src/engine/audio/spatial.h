#pragma once
// Where a voice sits in the stereo picture and how loud it is for its distance from the camera.
// The street is seen from the side, so only the horizontal offset from the centre of the view
// counts. A sound at the centre plays at full level in both ears; panning keeps the power
// constant (left² + right² = 2), and even a sound at the screen's edge stays a little in the
// far ear, as a real street would carry it.
#include <algorithm>
#include <cmath>

namespace engine {

struct StereoGains {
    float left = 1, right = 1;
};

// pan -1 (left) .. 1 (right); values outside are held at the ends.
inline StereoGains PanGains(float pan) {
    const float p = std::clamp(pan, -1.0f, 1.0f);
    const float angle = (p + 1) * 0.78539816f;  // 0 .. pi/2
    return {std::cos(angle) * 1.41421356f, std::sin(angle) * 1.41421356f};
}

// The pan of a sound dx world units right of the view's centre, halfWidth the view's half width:
// the screen's edge pans 0.75 of the way, nothing further than that.
inline float PanForOffset(float dx, float halfWidth) {
    if (!(halfWidth > 0)) return 0;
    return std::clamp(dx / halfWidth * 0.75f, -0.75f, 0.75f);
}

// Level for a sound `distance` world units from the view's centre: full within a quarter of the
// view's half width, then falling as 1 / (1 + d') with d' the distance beyond that in half
// widths, so the screen's edge is about -5 dB, two half widths out about -9 dB, and a zombie far
// off screen is faint but there.
inline float DistanceGain(float distance, float halfWidth) {
    if (!(halfWidth > 0)) return 1;
    const float beyond = std::max(0.0f, std::fabs(distance) - 0.25f * halfWidth) / halfWidth;
    return 1 / (1 + beyond);
}

}  // namespace engine
