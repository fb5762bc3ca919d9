/*
 * Holds the picture size, pixel scale and full-screen state in file-level variables, with a
 * full-screen change kept as a request until the new state is reported.
 */
#include "engine/core/screen.h"

namespace engine {
namespace {
int gWidth = 1280, gHeight = 720;
float gPixelsPerPoint = 1;
bool gFullScreen = false;
bool gRequested = false;
bool gRequestPending = false;
}  // namespace

int Screen::width() {
    return gWidth;
}
int Screen::height() {
    return gHeight;
}
void Screen::SetSize(int width, int height) {
    gWidth = width > 0 ? width : 1;
    gHeight = height > 0 ? height : 1;
}
float Screen::pixelsPerPoint() {
    return gPixelsPerPoint;
}
void Screen::SetPixelsPerPoint(float scale) {
    gPixelsPerPoint = scale > 0 ? scale : 1;
}
Vec2 Screen::FromWindowPoint(float x, float y) {
    // With height 720 and scale 2, y = 10 becomes 700.
    return {x * gPixelsPerPoint, static_cast<float>(gHeight) - y * gPixelsPerPoint};
}
bool Screen::fullScreen() {
    // A pending request is reported as if already reached.
    return gRequestPending ? gRequested : gFullScreen;
}
void Screen::SetFullScreen(bool on) {
    gRequested = on;
    // Asking for the current state cancels a pending request.
    gRequestPending = on != gFullScreen;
}
void Screen::ReportFullScreen(bool on) {
    gFullScreen = on;
    gRequestPending = false;
}
bool Screen::fullScreenRequestPending() {
    return gRequestPending;
}

}  // namespace engine
