/*
 * Turns a sprite recipe into an RGBA image by evaluating signed distances at each pixel centre,
 * negative inside a shape and positive outside. Rasterize picks the density and image size, then
 * shades the body and lays the marks over it in list order. For each shape, ShadeShape asks
 * Distance for the distance, and Coverage turns that into edge alpha. Shapes are measured in a
 * frame centred on their own box with y up, while image rows run downwards. Large images are split
 * into bands of rows that share the read-only recipe and write to separate parts of one buffer.
 */
#include "engine/render/sprite_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/platform/worker_pool.h"

namespace engine {
namespace {

// The first term counts outside the box, the second inside. With h = (2, 1), the point (3, 0)
// gives 1 and the centre gives -1.
float BoxDistance(Vec2 p, Vec2 h) {
    Vec2 q{std::fabs(p.x) - h.x, std::fabs(p.y) - h.y};
    Vec2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return outside.Length() + std::min(std::max(q.x, q.y), 0.0f);
}

float RoundedBoxDistance(Vec2 p, Vec2 h, float r) {
    // A larger radius would make the shrunken inner box negative.
    r = std::min(r, std::min(h.x, h.y));
    return BoxDistance(p, {h.x - r, h.y - r}) - r;
}

// A close approximation of the distance to an ellipse (exact for circles).
float EllipseDistance(Vec2 p, Vec2 h) {
    if (std::fabs(h.x - h.y) < 1e-6f) return p.Length() - h.x;
    Vec2 a{p.x / h.x, p.y / h.y};
    Vec2 b{p.x / (h.x * h.x), p.y / (h.y * h.y)};
    float k0 = a.Length(), k1 = b.Length();
    // At the centre the quotient below would be 0 / 0; the depth there is the shorter half-axis.
    if (k1 < 1e-9f) return -std::min(h.x, h.y);
    return k0 * (k0 - 1.0f) / k1;
}

float PolygonDistance(Vec2 p, const std::vector<Vec2>& v) {
    size_t n = v.size();
    // Fewer than three points enclose nothing, so the huge distance yields zero coverage.
    if (n < 3) return 1e9f;
    float d = Dot(p - v[0], p - v[0]);
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        Vec2 e = v[j] - v[i];
        Vec2 w = p - v[i];
        // The floor keeps a zero-length edge from duplicate points from dividing by zero; it then
        // counts as a single point.
        float t = Clamp01(Dot(w, e) / std::max(Dot(e, e), 1e-12f));
        Vec2 b = w - e * t;
        d = std::min(d, Dot(b, b));
        // Even-odd crossing test. An edge includes its lower end but not its upper one, so a
        // vertex shared by two edges isn't counted twice, and horizontal edges never toggle.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) inside = !inside;
    }
    return (inside ? -1.0f : 1.0f) * std::sqrt(d);
}

// Alpha is 0.5 on the edge and falls across a ramp centred there. With pixel 0.01 and no softness,
// d = -0.005 gives 1 and d = 0.005 gives 0.
float Coverage(float d, float pixel, float softness) {
    float ramp = pixel + softness;
    float t = Clamp01(0.5f - d / ramp);
    return softness > 0 ? t * t * (3 - 2 * t) : t;
}

struct Rgba {
    float r, g, b, a;
};

// Colour and coverage of one shape at a point of its own frame.
Rgba ShadeShape(const SpriteShapeRecipe& s, Vec2 size, Vec2 p, float pixel, float softness,
                float* distanceOut) {
    float d = SpriteRasterizer::Distance(s, size, p);
    if (distanceOut) *distanceOut = d;
    Color fill = s.fill;
    if (s.gradient.enabled) {
        float t = s.gradient.horizontal ? p.x / std::max(size.x, 1e-6f) + 0.5f
                                        : p.y / std::max(size.y, 1e-6f) + 0.5f;
        fill = Lerp(s.fill, s.gradient.to, Clamp01(t));
    }
    Color c = fill;
    if (s.outlineWidth > 0 && s.outline.a > 0) {
        // Adding the width shrinks the shape, so the outline lies within the silhouette and
        // doesn't enlarge it.
        float inner = Coverage(d + s.outlineWidth, pixel, 0);
        c = Lerp(s.outline, fill, inner);
    }
    float cov = Coverage(d, pixel, softness);
    return {c.r, c.g, c.b, c.a * cov};
}

}  // namespace

float SpriteRasterizer::Distance(const SpriteShapeRecipe& s, Vec2 size, Vec2 p) {
    Vec2 h{size.x * 0.5f, size.y * 0.5f};
    float minSide = std::min(size.x, size.y);
    switch (s.shape) {
        case SpriteShape::Rectangle:
            return BoxDistance(p, h);
        case SpriteShape::RoundedRectangle:
            return RoundedBoxDistance(p, h, Clamp(s.cornerRadius, 0.0f, 0.5f) * minSide);
        case SpriteShape::Circle:
            return EllipseDistance(p, h);
        case SpriteShape::Capsule:
            return RoundedBoxDistance(p, h, minSide * 0.5f);
        case SpriteShape::Polygon: {
            // Points are fractions of the box; the caller's frame has the box centred at 0.
            thread_local std::vector<Vec2> local;
            // Each thread has its own buffer because bands call this concurrently; clearing it
            // keeps the capacity, which spares an allocation per pixel.
            local.clear();
            for (Vec2 q : s.points) local.push_back({(q.x - 0.5f) * size.x, (q.y - 0.5f) * size.y});
            return PolygonDistance(p, local);
        }
    }
    return 1e9f;
}

SpriteImage SpriteRasterizer::Rasterize(const SpriteRecipe& recipe, float pixelsPerUnit) {
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : recipe.pixelsPerUnit;
    if (ppu <= 0) ppu = 100;
    Vec2 size = recipe.body.size;
    size.x = std::max(size.x, 1e-4f);
    size.y = std::max(size.y, 1e-4f);
    const int kMax = 2048;
    float largest = std::max(size.x, size.y) * ppu;
    // Lowers the density rather than cropping: 40.8 units at 100 would be 4080 pixels, so ppu
    // becomes 50. The 8 spare pixels cover the fixed padding.
    if (largest > kMax - 8) ppu *= (kMax - 8) / largest;
    const float pixel = 1.0f / ppu;
    // Softness spreads half its width past the edge. At 100 ppu, softness 0.025 gives a pad of 5,
    // while the ramp reaches 1.75 pixels out.
    const int pad = 2 + static_cast<int>(std::ceil(recipe.softness * ppu));

    SpriteImage img;
    img.width = static_cast<int>(std::ceil(size.x * ppu)) + 2 * pad;
    img.height = static_cast<int>(std::ceil(size.y * ppu)) + 2 * pad;
    img.extent = {img.width * pixel, img.height * pixel};
    Vec2 boxMin{-recipe.pivot.x * size.x, -recipe.pivot.y * size.y};
    // Centre the box inside the image (the rounding slack is shared by both sides).
    img.origin = {boxMin.x - (img.extent.x - size.x) * 0.5f,
                  boxMin.y - (img.extent.y - size.y) * 0.5f};
    img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);

    // Marks in the body's frame (box centred at 0).
    struct PlacedMark {
        const SpriteShapeRecipe* mark;
        Vec2 center, size;
        float cs, sn;
    };
    std::vector<PlacedMark> marks;
    for (const SpriteShapeRecipe& m : recipe.marks) {
        // Negated because the sample point is turned back into the mark's frame. At 90 degrees, an
        // offset of (0, 1) becomes (1, 0), so the mark appears turned counter-clockwise.
        float a = -m.rotation * kDeg2Rad;
        marks.push_back({&m,
                         {(m.center.x - 0.5f) * size.x, (m.center.y - 0.5f) * size.y},
                         {m.size.x * size.x, m.size.y * size.y},
                         std::cos(a),
                         std::sin(a)});
    }
    const Vec2 boxCenterOffset{(img.extent.x) * 0.5f, (img.extent.y) * 0.5f};

    auto rows = [&](int fromRow, int toRow) {
        for (int y = fromRow; y < toRow; ++y) {
            for (int x = 0; x < img.width; ++x) {
                // Pixel centre in the body's frame; row 0 is the top of the image.
                Vec2 p{(x + 0.5f) * pixel - boxCenterOffset.x,
                       (img.height - y - 0.5f) * pixel - boxCenterOffset.y};
                float bodyD = 0;
                Rgba out = ShadeShape(recipe.body, size, p, pixel, recipe.softness, &bodyD);
                // Kept apart from out.a, so clipped marks still show on a body whose fill is
                // transparent.
                float bodyCoverage = Coverage(bodyD, pixel, recipe.softness);
                if (recipe.tile) {
                    // The fill runs on past the box so neighbouring copies overlap without a seam.
                    out.a = recipe.body.fill.a;
                    bodyCoverage = 1;
                }
                for (const PlacedMark& pm : marks) {
                    Vec2 q = p - pm.center;
                    Vec2 local{q.x * pm.cs - q.y * pm.sn, q.x * pm.sn + q.y * pm.cs};
                    Rgba s = ShadeShape(*pm.mark, pm.size, local, pixel, 0, nullptr);
                    if (pm.mark->clip) s.a *= bodyCoverage;
                    if (s.a <= 0) continue;
                    // Source-over blending in straight alpha, hence the division by a. Over an
                    // empty pixel, a mark of alpha 0.5 keeps its full colour instead of darkening.
                    float a = s.a + out.a * (1 - s.a);
                    if (a > 0) {
                        out.r = (s.r * s.a + out.r * out.a * (1 - s.a)) / a;
                        out.g = (s.g * s.a + out.g * out.a * (1 - s.a)) / a;
                        out.b = (s.b * s.a + out.b * out.a * (1 - s.a)) / a;
                    }
                    out.a = a;
                }
                uint8_t* px = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
                px[0] = static_cast<uint8_t>(std::lround(Clamp01(out.r) * 255));
                px[1] = static_cast<uint8_t>(std::lround(Clamp01(out.g) * 255));
                px[2] = static_cast<uint8_t>(std::lround(Clamp01(out.b) * 255));
                px[3] = static_cast<uint8_t>(std::lround(Clamp01(out.a) * 255));
            }
        }
    };
    // A big sprite with many marks (a building front with its windows) is shaded in bands of
    // rows on several threads; every row is written by one of them only.
    const double work = static_cast<double>(img.width) * img.height * (1.0 + marks.size());
    // One band per 250000 shape evaluations: 500 x 500 with 3 marks gives 5. The height limit
    // leaves no band without a row.
    const int bands =
        std::min({static_cast<int>(work / 250000.0) + 1, 8, img.height, WorkerPool::UsableCores()});
    if (bands <= 1) {
        rows(0, img.height);
        return img;
    }
    std::vector<std::thread> helpers;
    // Multiplying before dividing makes neighbouring bands meet exactly: 10 rows in 3 bands split
    // into 0-3, 3-6 and 6-10. The calling thread takes the first band.
    for (int b = 1; b < bands; ++b)
        helpers.emplace_back(rows, img.height * b / bands, img.height * (b + 1) / bands);
    rows(0, img.height / bands);
    // The helpers hold references to img and other locals, so they must finish before the function
    // returns.
    for (std::thread& t : helpers) t.join();
    return img;
}

}  // namespace engine
