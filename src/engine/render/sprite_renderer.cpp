#include "engine/render/sprite_renderer.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace engine {

DL_REGISTER_COMPONENT(SpriteRenderer, Renderer)

void SpriteRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
}

bool SpriteRenderer::WorldBounds(Vec2& min, Vec2& max) const {
    if (!sprite) return false;
    const Mat2D& m = gameObject()->worldMatrix();
    Vec2 a = sprite->localMin(), b = sprite->localMax();
    Vec2 c[4] = {m.Apply(a), m.Apply({b.x, a.y}), m.Apply(b), m.Apply({a.x, b.y})};
    min = max = c[0];
    for (int i = 1; i < 4; ++i) {
        min = {std::min(min.x, c[i].x), std::min(min.y, c[i].y)};
        max = {std::max(max.x, c[i].x), std::max(max.y, c[i].y)};
    }
    return true;
}

void SpriteRenderer::Draw(Canvas& canvas) {
    if (!sprite) return;
    canvas.DrawSprite(sprite, gameObject()->worldMatrix(), color, flipX, flipY);
}

}  // namespace engine
