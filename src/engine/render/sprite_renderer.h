#pragma once
// Draws a sprite at its object's transform, tinted, optionally mirrored.
#include <string>

#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Renderer {
    DL_COMPONENT(SpriteRenderer)
  public:
    const Sprite* sprite = nullptr;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    // "simple" draws the sprite once; "tiled" repeats it over `size` (world units, before the
    // object's scale) starting at the sprite's pivot: long lanes, sidewalks, fences.
    std::string drawMode = "simple";
    Vec2 size{1, 1};

    void Fields(FieldVisitor& v) override;
    void Draw(Canvas& canvas) override;
    bool BakeSignature(uint64_t& hash) const override;
    const Sprite* drawnSprite() const override { return sprite; }

    void SetSprite(const Sprite* s) { sprite = s; }
    void SetColor(Color c) { color = c; }
    // World-space corners of the sprite's box (min, max of the axis-aligned bounds).
    bool WorldBounds(Vec2& min, Vec2& max) const;
};

}  // namespace engine
