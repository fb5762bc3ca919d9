/*
 * Converts between screen, view and world points in both directions, with each result passing
 * through the same view grid, so that PointerScreenPoint and PointerWorldPoint agree.
 */
#include "player/pointer_view.h"

#include <cmath>

#include "engine/render/camera.h"

namespace deadlanes {
namespace {
// Rounds to the nearest grid step, so 0.50002 becomes 8192 / 16384 = 0.5.
float OnGrid(float v) {
    return std::round(v * kPointerGrid) / kPointerGrid;
}
}  // namespace

engine::Vec2 PointerViewPoint(const engine::Camera& camera, engine::Vec2 screen) {
    engine::Vec3 v = camera.ScreenToViewportPoint(engine::Vec3(screen, 0));
    return {OnGrid(v.x), OnGrid(v.y)};
}

engine::Vec3 PointerWorldPoint(const engine::Camera& camera, engine::Vec2 screen) {
    return camera.ViewportToWorldPoint(engine::Vec3(PointerViewPoint(camera, screen), 0));
}

engine::Vec2 PointerScreenPoint(const engine::Camera& camera, engine::Vec3 world) {
    engine::Vec3 v = camera.WorldToViewportPoint(world);
    engine::ViewportRect r = camera.pixelRect();
    return {r.x + OnGrid(v.x) * r.width, r.y + OnGrid(v.y) * r.height};
}

}  // namespace deadlanes
