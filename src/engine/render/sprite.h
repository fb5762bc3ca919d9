#pragma once
// Sprites are recipes from content (content/sprites/*.json): a shape with a size in world units,
// fill and outline colours, a pivot, an optional gradient and small marks drawn on top (eyes,
// wounds, stripes). Renderers turn them into textures once; headless runs keep only the recipe.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/math.h"

namespace engine {

enum class SpriteShape { Rectangle, RoundedRectangle, Circle, Capsule, Polygon };

struct SpriteGradient {
    bool enabled = false;
    bool horizontal = false;  // false: from the bottom (fill) to the top (to)
    Color to;
};

// One shape. For a sprite's body, size is in world units and the shape fills the sprite's box.
// For a mark, center and size are fractions of the body's box (0..1, origin bottom-left).
// Polygon points are fractions of the shape's own box; cornerRadius is a fraction of the
// shape's smaller side (0..0.5). Outline widths are in world units.
struct SpriteShapeRecipe {
    SpriteShape shape = SpriteShape::Rectangle;
    Vec2 center{0.5f, 0.5f};
    Vec2 size{1, 1};
    float rotation = 0;  // degrees, marks only
    float cornerRadius = 0.25f;
    std::vector<Vec2> points;
    Color fill = Color::White();
    Color outline = Color::Clear();
    float outlineWidth = 0;
    SpriteGradient gradient;
    bool clip = true;  // a mark is cut to the body's silhouette
};

struct SpriteRecipe {
    SpriteShapeRecipe body;
    Vec2 pivot{0.5f, 0.5f};     // fraction of the box
    float pixelsPerUnit = 100;  // texture density when the renderer does not choose one
    float softness = 0;         // extra blur of the edges in world units (particles, glows)
    float border = 0;           // nine-slice inset in world units: UI panels keep their corners
    bool tile = false;          // hard, bleeding edges so repeated copies join without seams
    std::vector<SpriteShapeRecipe> marks;
    Vec2 size() const { return body.size; }
};

class Sprite : public Asset {
  public:
    static constexpr const char* kAssetKind = "sprite";
    Sprite(std::string name, SpriteRecipe recipe);

    const SpriteRecipe& recipe() const { return recipe_; }
    Vec2 size() const { return recipe_.body.size; }
    Vec2 pivot() const { return recipe_.pivot; }
    float pixelsPerUnit() const { return recipe_.pixelsPerUnit; }
    // Local rectangle covered by the sprite with the pivot at the origin.
    Vec2 localMin() const { return {-recipe_.pivot.x * size().x, -recipe_.pivot.y * size().y}; }
    Vec2 localMax() const { return localMin() + size(); }
    // Unique for the run; renderers index their textures by it.
    uint32_t id() const { return id_; }

    // The content sprite of that name, or nullptr.
    static const Sprite* Find(const std::string& name);
    // Sprites that exist without content: a white 1 x 1 square and a soft round particle.
    static const Sprite* WhiteSquare();
    static const Sprite* SoftDot();

  private:
    SpriteRecipe recipe_;
    uint32_t id_;
};

// A rasterised sprite: RGBA bytes (straight alpha), row 0 at the top. The image is a little larger
// than the sprite's box so anti-aliased edges are not cut; origin and extent place it in the
// sprite's local units (pivot at 0).
struct SpriteImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Vec2 origin;  // local position of the image's bottom-left corner
    Vec2 extent;  // local size of the whole image
    uint8_t AlphaAt(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3];
    }
};

}  // namespace engine
