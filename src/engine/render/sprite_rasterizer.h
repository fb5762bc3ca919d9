#pragma once
// Private to the render folder. Turns sprite recipes into RGBA pixels with anti-aliased edges
// (signed distances per shape).
#include "engine/render/sprite.h"

namespace engine {

class SpriteRasterizer {
  public:
    // pixelsPerUnit <= 0 uses the recipe's own density. Images are capped at 2048 pixels a side.
    static SpriteImage Rasterize(const SpriteRecipe& recipe, float pixelsPerUnit = 0);
    // Signed distance in world units from a point in the shape's own frame (box centred at 0)
    // to the shape's edge: negative inside.
    static float Distance(const SpriteShapeRecipe& shape, Vec2 size, Vec2 p);
};

}  // namespace engine
