#pragma once
// The pointer's place in the world, read the same in a window of any size. A screen point
// becomes a point of the camera's view (0 to 1 across and up), kept to a grid of 1/16384 of the
// view (finer than a pixel of any screen), and only then a world point: so the world point a
// player aims at depends on where the pointer stands in the view, never on the pixels' rounding
// of one window or another. The bot aims through PointerScreenPoint, whose answer reads back to
// the very grid point it meant on any screen.
#include "engine/core/math.h"

namespace engine {
class Camera;
}

namespace deadlanes {

constexpr float kPointerGrid = 16384;

// The view point under the screen point, on the grid.
engine::Vec2 PointerViewPoint(const engine::Camera& camera, engine::Vec2 screen);
// The world point under the screen point (at the camera's depth), through the view grid.
engine::Vec3 PointerWorldPoint(const engine::Camera& camera, engine::Vec2 screen);
// The screen point to put the pointer on for the world point: the grid point of the view
// nearest to it, which PointerWorldPoint reads back exactly.
engine::Vec2 PointerScreenPoint(const engine::Camera& camera, engine::Vec3 world);

}  // namespace deadlanes
