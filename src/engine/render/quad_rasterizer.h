#pragma once
// Private to the render folder. Draws textured quads straight into 32-bit pixels held in memory
// (the offscreen surface, a baked layer), much faster than SDL's software blitters for rotated
// and tinted sprites. Pixels are 0xAARRGGBB with premultiplied colour; an opaque picture is the
// same in both forms, so one "over" blend serves the screen and a transparent layer alike.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

// An upright, unmirrored quad showing its whole image (corners in the canvas's order), the shape
// both drawing paths copy as one rectangle.
inline bool IsUprightWholeImage(const Vec2 p[4], const Vec2 uv[4]) {
    const float e = 0.01f;
    if (std::fabs(p[0].y - p[1].y) > e || std::fabs(p[2].y - p[3].y) > e ||
        std::fabs(p[0].x - p[3].x) > e || std::fabs(p[1].x - p[2].x) > e || p[1].x <= p[0].x ||
        p[0].y <= p[3].y)
        return false;
    return uv[0].x == 0 && uv[0].y == 1 && uv[2].x == 1 && uv[2].y == 0;
}

// Whether p[0..3] is a parallelogram (p0 + p2 == p1 + p3), the shape QuadRasterizer draws.
inline bool IsParallelogram(const Vec2 p[4]) {
    return std::fabs(p[0].x + p[2].x - p[1].x - p[3].x) <= 0.05f &&
           std::fabs(p[0].y + p[2].y - p[1].y - p[3].y) <= 0.05f;
}

struct PixelTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
    // Drawing is clipped to this rectangle (SDL pixels, origin top-left).
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    // A picture may hold only its rows from firstRow to height - 1 (a kept layer holds the band
    // it has drawn into): `pixels` is then row firstRow, and drawing is clipped to the band.
    int firstRow = 0;
    uint32_t* Row(int y) const { return pixels + static_cast<ptrdiff_t>(y - firstRow) * pitch; }
};

// An image of premultiplied pixels, maybe within a larger one; sampled with its edges clamped.
struct PixelImage {
    const uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int x = 0, y = 0, w = 0, h = 0;
};

// Pixel bounds touched by drawing (empty when w or h is 0).
struct PixelBounds {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void Add(const PixelBounds& b);
};

class QuadRasterizer {
  public:
    // Draws `image` onto the parallelogram p[0..3] (SDL pixels, counter-clockwise from the image's
    // bottom-left corner) with uv[i] the image coordinates at each corner (0..1, v down), tinted.
    // Samples bilinearly; an upright quad the image's own size is copied texel for texel.
    // False when the quad is not a parallelogram (the caller draws it some other way).
    static bool Draw(const PixelTarget& target, const PixelImage& image, const Vec2 p[4],
                     const Vec2 uv[4], Color tint, PixelBounds* touched = nullptr);
    // The pixels Draw may touch for the same quad, before the target's clip and band (what a
    // kept layer must hold before the quad is drawn into it).
    static PixelBounds Reach(const PixelImage& image, const Vec2 p[4], const Vec2 uv[4]);
    // Blends a premultiplied picture of the target's size over it within `area`, shifted by
    // (dx, dy) pixels. `layer` is the picture's row `layerFirstRow`, the first it holds.
    static void Composite(const PixelTarget& target, const uint32_t* layer, int layerPitch,
                          int layerFirstRow, const PixelBounds& area, int dx, int dy);
    // Straight-alpha RGBA bytes to premultiplied 0xAARRGGBB.
    static uint32_t Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Premultiplied 0xAARRGGBB back to straight 0xAARRGGBB.
    static uint32_t Unpremultiply(uint32_t p);
};

}  // namespace engine
