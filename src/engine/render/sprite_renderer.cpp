/*
 * Draws a sprite through the canvas, either once or as a grid of copies covering size. A tiled
 * draw computes its world bounds to skip hidden grids, then maps the visible area back into the
 * object's units to submit only nearby tiles. BakeSignature folds the transform and the drawing
 * fields into a hash, so a new field that changes the picture must be added there too.
 */
#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/canvas.h"

namespace engine {

DL_REGISTER_COMPONENT(SpriteRenderer, Renderer)

void SpriteRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
    v("drawMode", drawMode);
    v("size", size);
}

bool SpriteRenderer::WorldBounds(Vec2& min, Vec2& max) const {
    if (!sprite) return false;
    const Mat2D& m = gameObject()->worldMatrix();
    Vec2 a = sprite->localMin(), b = sprite->localMax();
    if (drawMode == "tiled") b = a + size;
    // All four corners are transformed because under rotation any of them can be the extreme one.
    Vec2 c[4] = {m.Apply(a), m.Apply({b.x, a.y}), m.Apply(b), m.Apply({a.x, b.y})};
    min = max = c[0];
    for (int i = 1; i < 4; ++i) {
        min = {std::min(min.x, c[i].x), std::min(min.y, c[i].y)};
        max = {std::max(max.x, c[i].x), std::max(max.y, c[i].y)};
    }
    return true;
}

namespace {
// The result depends on the order of the calls, so swapping two values changes the hash.
void Mix(uint64_t& h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}
void MixFloat(uint64_t& h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Mix(h, bits);
}
}  // namespace

bool SpriteRenderer::BakeSignature(uint64_t& hash) const {
    const Mat2D& m = gameObject()->worldMatrix();
    for (float f :
         {m.a, m.b, m.c, m.d, m.tx, m.ty, color.r, color.g, color.b, color.a, size.x, size.y})
        MixFloat(hash, f);
    // The added 1 keeps a sprite with id 0 apart from no sprite.
    Mix(hash, sprite ? sprite->id() + 1 : 0);
    Mix(hash, (flipX ? 1 : 0) | (flipY ? 2 : 0) | (drawMode == "tiled" ? 4 : 0));
    return true;
}

void SpriteRenderer::Draw(Canvas& canvas) {
    if (!sprite) return;
    const Mat2D& m = gameObject()->worldMatrix();
    if (drawMode != "tiled") {
        canvas.DrawSprite(sprite, m, color, flipX, flipY);
        return;
    }
    Vec2 tile = sprite->size();
    if (tile.x <= 0 || tile.y <= 0 || size.x <= 0 || size.y <= 0) return;
    // The small allowance stops rounding from adding a tile when size is a multiple of the tile.
    // Tiles are not cut: 2.5 tiles of length draw 3.
    int nx = static_cast<int>(std::ceil(size.x / tile.x - 1e-4f)),
        ny = static_cast<int>(std::ceil(size.y / tile.y - 1e-4f));
    if (static_cast<long>(nx) * ny > 20000) return;
    // Only the tiles in view: the visible area in the object's own units.
    Vec2 lo, hi;
    WorldBounds(lo, hi);
    if (!canvas.Visible(lo, hi)) return;
    Mat2D inv = m.Inverse();
    Vec2 vmin = canvas.visibleMin(), vmax = canvas.visibleMax();
    // All four view corners are mapped back, since a rotated object sees the view as a tilted box.
    Vec2 c[4] = {inv.Apply(vmin), inv.Apply({vmax.x, vmin.y}), inv.Apply(vmax),
                 inv.Apply({vmin.x, vmax.y})};
    float minX = std::min(std::min(c[0].x, c[1].x), std::min(c[2].x, c[3].x)),
          maxX = std::max(std::max(c[0].x, c[1].x), std::max(c[2].x, c[3].x));
    float minY = std::min(std::min(c[0].y, c[1].y), std::min(c[2].y, c[3].y)),
          maxY = std::max(std::max(c[0].y, c[1].y), std::max(c[2].y, c[3].y));
    // The extra tile at each end allows for the pivot shifting tiles off the grid lines. With tile
    // width 2 and a view from 7 to 11, columns 2 to 6 are drawn, if the grid has them.
    int ix0 = std::max(0, static_cast<int>(std::floor(minX / tile.x)) - 1),
        ix1 = std::min(nx, static_cast<int>(std::ceil(maxX / tile.x)) + 1);
    int iy0 = std::max(0, static_cast<int>(std::floor(minY / tile.y)) - 1),
        iy1 = std::min(ny, static_cast<int>(std::ceil(maxY / tile.y)) + 1);
    for (int iy = iy0; iy < iy1; ++iy)
        for (int ix = ix0; ix < ix1; ++ix) {
            // The offset is applied before m, so the grid follows the object's rotation and scale.
            Mat2D t = m * Mat2D::TRS({ix * tile.x, iy * tile.y}, 0, {1, 1});
            canvas.DrawSprite(sprite, t, color, flipX, flipY);
        }
}

}  // namespace engine
