#include "engine/render/quad_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// Grows this box to cover b. Empty boxes are handled apart because their coordinates mean nothing
// and would drag the minimum or maximum towards them.
void PixelBounds::Add(const PixelBounds& b) {
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
}

namespace {

#if !defined(__SSE2__)
// Two 8-bit channels at a time (0x00XX00XX): a + (b - a) * w / 256.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    // The weights add up to 256, so a channel's sum stays within 16 bits and never spills into its
    // neighbour; the mask then drops the fraction bits. For 0 and 200 with w = 128 the result is
    // 100.
    uint32_t rb = ((((a & 0xFF00FF) * (256 - w)) + ((b & 0xFF00FF) * w)) >> 8) & 0xFF00FF;
    uint32_t ag =
        (((((a >> 8) & 0xFF00FF) * (256 - w)) + (((b >> 8) & 0xFF00FF) * w)) >> 8) & 0xFF00FF;
    return rb | (ag << 8);
}
#endif

// Premultiplied s over d.
inline uint32_t Over(uint32_t s, uint32_t d) {
    // Alpha 0 gives 256 and keeps d exactly; alpha 255 gives 1, which shifts every channel of d
    // down to 0. The final addition cannot carry between channels as long as no colour channel of
    // s exceeds its alpha.
    const uint32_t inv = 256 - (s >> 24);
    uint32_t rb = (((d & 0xFF00FF) * inv) >> 8) & 0xFF00FF;
    uint32_t ag = ((((d >> 8) & 0xFF00FF) * inv) >> 8) & 0xFF00FF;
    return s + (rb | (ag << 8));
}

inline void Put(uint32_t* d, uint32_t s) {
    if (s == 0) return;
    *d = (s >> 24) == 255 ? s : Over(s, *d);
}

// Colour factors for premultiplied pixels, so red, green and blue are scaled by the tint's alpha
// as well. White at alpha 0.5 gives 128 in all four, turning a channel of 200 into 100.
struct Tint {
    bool plain;
    uint32_t ka, kr, kg, kb;  // 0..256
#if defined(__SSE2__)
    __m128i factors;  // in the lanes of a pixel unpacked to 16 bits: blue, green, red, alpha
#endif
    explicit Tint(Color c) {
        // Full strength is 256, not 255, so that the later shift by 8 returns the channel
        // unchanged.
        auto k = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 256.0f + 0.5f); };
        ka = k(c.a);
        kr = k(c.r * c.a);
        kg = k(c.g * c.a);
        kb = k(c.b * c.a);
        plain = ka == 256 && kr == 256 && kg == 256 && kb == 256;
#if defined(__SSE2__)
        // The arguments run from the highest lane to the lowest, which puts blue in lane 0, where
        // unpacking a pixel leaves its lowest byte.
        factors = _mm_set_epi16(0, 0, 0, 0, static_cast<short>(ka), static_cast<short>(kr),
                                static_cast<short>(kg), static_cast<short>(kb));
#endif
    }
    uint32_t Apply(uint32_t p) const {
        if (plain || p == 0) return p;
        return (((p >> 24) * ka >> 8) << 24) | ((((p >> 16) & 255) * kr >> 8) << 16) |
               ((((p >> 8) & 255) * kg >> 8) << 8) | ((p & 255) * kb >> 8);
    }
};

// Blends the sample between four texels (fractions wx, wy of 0..255), tinted, over *d.
inline void Shade(uint32_t* d, uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx,
                  uint32_t wy, const Tint& tint) {
#if defined(__SSE2__)
    // Eight 16-bit lanes: the two texels of a row side by side. Seven-bit weights keep the
    // signed products within 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i top =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(c10), static_cast<int>(c00)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(c11), static_cast<int>(c01)), zero);
    // Halving the weight to 0..127 bounds the product at 255 * 127 = 32385, below the signed limit
    // of 32767.
    const __m128i down = _mm_set1_epi16(static_cast<short>(wy >> 1));
    // Blends downwards first, for the left and right columns at once. The shift must be arithmetic
    // because the difference may be negative.
    const __m128i column =
        _mm_add_epi16(top, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), down), 7));
    // Brings the right column into the low four lanes; from here on only those lanes matter, since
    // a single pixel is stored.
    const __m128i right = _mm_srli_si128(column, 8);
    const __m128i across = _mm_set1_epi16(static_cast<short>(wx >> 1));
    __m128i px = _mm_add_epi16(
        column, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, column), across), 7));
    // A channel times 256 reaches 65280, which fits only as an unsigned value, hence the logical
    // shift.
    if (!tint.plain) px = _mm_srli_epi16(_mm_mullo_epi16(px, tint.factors), 8);
    const int alpha = _mm_extract_epi16(px, 3);
    if (alpha == 0) return;  // premultiplied: no colour either
    if (alpha < 255) {
        const __m128i under = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(*d)), zero);
        // The weight sits in the high byte because mulhi keeps the upper 16 bits, giving under *
        // (256 - alpha) / 256. Alpha 0 must have returned already: 256 << 8 would wrap to 0 and
        // erase the target pixel.
        const __m128i keep = _mm_set1_epi16(static_cast<short>((256 - alpha) << 8));
        px = _mm_add_epi16(px, _mm_mulhi_epu16(under, keep));
    }
    *d = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(px, px)));
#else
    Put(d, tint.Apply(Lerp(Lerp(c00, c10, wx), Lerp(c01, c11, wx), wy)));
#endif
}

// To the nearest whole number, halves away from zero (std::lround without the library call).
inline int Round(float v) {
    return static_cast<int>(v + (v >= 0 ? 0.5f : -0.5f));
}

// Pixels x (centres at x + 0.5) where k * (x + 0.5) + c lies in [0, 1), narrowing [lo, hi);
// inverseK is 1 / k, or 0 when k is 0 (the value does not change along the row).
void NarrowSpan(float inverseK, float c, int& lo, int& hi) {
    // With a constant value the row is either wholly inside or wholly outside, so the span is kept
    // or emptied.
    if (inverseK == 0) {
        if (c < 0 || c >= 1) hi = lo;
        return;
    }
    // Solves for the positions where the value reaches 0 and 1; a negative k swaps their order.
    float a = -c * inverseK, b = (1 - c) * inverseK;
    if (a > b) std::swap(a, b);
    // Both ends round to the first pixel whose centre is at or past the limit, and hi is
    // exclusive. With k = 0.1 and c = -0.3 the limits are 3 and 13, so pixels 3 to 12 remain.
    lo = std::max(lo, static_cast<int>(std::ceil(a - 0.5f)));
    hi = std::min(hi, static_cast<int>(std::ceil(b - 0.5f)));
}

// Rounds a / b down (b != 0).
inline int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// Narrows [lo, hi) to the steps i where the texel (f + i * df) >> 16 and the one after it both
// lie within [minT, maxT] (16.16 fixed point).
void Within(int f, int df, int minT, int maxT, int& lo, int& hi) {
    const int64_t low = static_cast<int64_t>(minT) * 65536 - f;       // i * df >= low
    const int64_t high = static_cast<int64_t>(maxT) * 65536 - 1 - f;  // i * df <= high
    if (df == 0) {
        if (low > 0 || high < 0) hi = lo;
        return;
    }
    const int64_t from = df > 0 ? -FloorDiv(-low, df) : -FloorDiv(-high, df);
    const int64_t to = (df > 0 ? FloorDiv(high, df) : FloorDiv(low, df)) + 1;
    lo = static_cast<int>(std::max<int64_t>(lo, from));
    hi = static_cast<int>(std::min<int64_t>(hi, to));
}

bool Clip(const PixelTarget& t, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::max(x0, std::max(t.clipX, 0));
    y0 = std::max(y0, std::max(t.clipY, t.firstRow));
    x1 = std::min(x1, std::min(t.clipX + t.clipW, t.width));
    y1 = std::min(y1, std::min(t.clipY + t.clipH, t.height));
    return x1 > x0 && y1 > y0;
}

// An upright quad within 3 % of the image's size: a texel-for-texel copy at a whole pixel.
// With `reach`, only says which pixels the copy would cover.
bool CopyUpright(const PixelTarget& t, const PixelImage& img, const Vec2 p[4], const Vec2 uv[4],
                 const Tint& tint, PixelBounds* touched, PixelBounds* reach = nullptr) {
    if (!IsUprightWholeImage(p, uv)) return false;
    const float w = p[1].x - p[0].x, h = p[0].y - p[3].y;
    if (std::fabs(w - img.w) >= 0.03f * img.w || std::fabs(h - img.h) >= 0.03f * img.h)
        return false;
    const int left = static_cast<int>(std::round(p[3].x + (w - img.w) * 0.5f));
    const int top = static_cast<int>(std::round(p[3].y + (h - img.h) * 0.5f));
    if (reach) {
        *reach = {left, top, left + img.w, top + img.h};
        return true;
    }
    int x0 = left, y0 = top, x1 = left + img.w, y1 = top + img.h;
    if (!Clip(t, x0, y0, x1, y1)) return true;
    if (touched) touched->Add({x0, y0, x1, y1});
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src =
            img.pixels + static_cast<size_t>(img.y + y - top) * img.pitch + (img.x + x0 - left);
        uint32_t* dst = t.Row(y) + x0;
        for (int x = x0; x < x1; ++x, ++src, ++dst) Put(dst, tint.Apply(*src));
    }
    return true;
}

}  // namespace

// Adding 127 rounds to nearest: 200 at alpha 128 becomes 100.
uint32_t QuadRasterizer::Premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (static_cast<uint32_t>(a) << 24) | (m(r) << 16) | (m(g) << 8) | m(b);
}

// Not an exact inverse, as 100 at alpha 128 comes back as 199. Alpha 0 has no colour to recover
// and would divide by zero; the cap at 255 covers colours larger than their alpha.
uint32_t QuadRasterizer::Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) return 0;
    if (a == 255) return p;
    auto d = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (d((p >> 16) & 255) << 16) | (d((p >> 8) & 255) << 8) | d(p & 255);
}

PixelBounds QuadRasterizer::Reach(const PixelImage& img, const Vec2 p[4], const Vec2 uv[4]) {
    PixelBounds reach;
    if (!img.pixels || img.w <= 0 || img.h <= 0) return reach;
    if (CopyUpright({}, img, p, uv, Tint(Color::White()), nullptr, &reach)) return reach;
    float minX = std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x));
    float maxX = std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x));
    float minY = std::min(std::min(p[0].y, p[1].y), std::min(p[2].y, p[3].y));
    float maxY = std::max(std::max(p[0].y, p[1].y), std::max(p[2].y, p[3].y));
    return {static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
            static_cast<int>(std::ceil(maxX)), static_cast<int>(std::ceil(maxY))};
}

bool QuadRasterizer::Draw(const PixelTarget& t, const PixelImage& img, const Vec2 p[4],
                          const Vec2 uv[4], Color color, PixelBounds* touched) {
    if (!t.pixels || !img.pixels || img.w <= 0 || img.h <= 0) return true;
    if (!IsParallelogram(p)) return false;
    const Tint tint(color);
    if (tint.ka == 0) return true;
    if (CopyUpright(t, img, p, uv, tint, touched)) return true;

    float minX = std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x));
    float maxX = std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x));
    float minY = std::min(std::min(p[0].y, p[1].y), std::min(p[2].y, p[3].y));
    float maxY = std::max(std::max(p[0].y, p[1].y), std::max(p[2].y, p[3].y));
    int x0 = static_cast<int>(std::floor(minX)), x1 = static_cast<int>(std::ceil(maxX));
    int y0 = static_cast<int>(std::floor(minY)), y1 = static_cast<int>(std::ceil(maxY));
    if (!Clip(t, x0, y0, x1, y1)) return true;

    // Pixel position to the quad's own (a, b) in [0, 1)^2: P = p0 + a * e1 + b * e2.
    const Vec2 e1 = p[1] - p[0], e2 = p[3] - p[0];
    const float det = e1.x * e2.y - e1.y * e2.x;
    if (std::fabs(det) < 1e-6f) return true;
    const float aX = e2.y / det, aY = -e2.x / det, aC = -(p[0].x * aX + p[0].y * aY);
    const float bX = -e1.y / det, bY = e1.x / det, bC = -(p[0].x * bX + p[0].y * bY);
    // (a, b) to texel coordinates (texel centres at whole numbers).
    const Vec2 du = uv[1] - uv[0], dv = uv[3] - uv[0];
    const float su = static_cast<float>(img.w), sv = static_cast<float>(img.h);
    const float uA = du.x * su, uB = dv.x * su, uC = img.x + uv[0].x * su - 0.5f;
    const float vA = du.y * sv, vB = dv.y * sv, vC = img.y + uv[0].y * sv - 0.5f;
    const float txX = uA * aX + uB * bX, txY = uA * aY + uB * bY, txC = uA * aC + uB * bC + uC;
    const float tyX = vA * aX + vB * bX, tyY = vA * aY + vB * bY, tyC = vA * aC + vB * bC + vC;
    const int fdx = Round(txX * 65536), fdy = Round(tyX * 65536);
    const float invAX = std::fabs(aX) < 1e-12f ? 0 : 1 / aX,
                invBX = std::fabs(bX) < 1e-12f ? 0 : 1 / bX;
    const int minTx = img.x, maxTx = img.x + img.w - 1, minTy = img.y, maxTy = img.y + img.h - 1;
    // An upright quad covers the pixels whose centres lie within its corners' x and y, tested
    // on the corners themselves: through the inverse above, a centre on an edge that two quads
    // share (the slices of a stretched panel) could fall outside both and leave a gap.
    const bool upright = e1.y == 0 && e2.x == 0;
    if (upright) {
        y0 = std::max(y0, static_cast<int>(std::ceil(minY - 0.5f)));
        y1 = std::min(y1, static_cast<int>(std::ceil(maxY - 0.5f)));
    }
    const int uprightLo = std::max(x0, static_cast<int>(std::ceil(minX - 0.5f))),
              uprightHi = std::min(x1, static_cast<int>(std::ceil(maxX - 0.5f)));

    PixelBounds drawn;
    for (int y = y0; y < y1; ++y) {
        const float py = y + 0.5f;
        int lo = x0, hi = x1;
        if (upright) {
            lo = uprightLo;
            hi = uprightHi;
        } else {
            NarrowSpan(invAX, aY * py + aC, lo, hi);
            NarrowSpan(invBX, bY * py + bC, lo, hi);
        }
        if (hi <= lo) continue;
        drawn.Add({lo, y, hi, y + 1});
        const float px = lo + 0.5f;
        int fx = Round((txX * px + txY * py + txC) * 65536);
        int fy = Round((tyX * px + tyY * py + tyC) * 65536);
        uint32_t* dst = t.Row(y) + lo;
        // Where all four texels of a sample lie within the image, no clamping is needed: the
        // row's middle, mostly; its ends read clamped texels.
        const int n = hi - lo;
        int inLo = 0, inHi = n;
        Within(fx, fdx, minTx, maxTx, inLo, inHi);
        Within(fy, fdy, minTy, maxTy, inLo, inHi);
        if (inHi < inLo) inLo = inHi = n;
        auto clamped = [&](int from, int to) {
            for (int i = from; i < to; ++i, ++dst, fx += fdx, fy += fdy) {
                const int ix = fx >> 16, iy = fy >> 16;
                const int cx0 = std::clamp(ix, minTx, maxTx),
                          cx1 = std::clamp(ix + 1, minTx, maxTx);
                const int cy0 = std::clamp(iy, minTy, maxTy),
                          cy1 = std::clamp(iy + 1, minTy, maxTy);
                const uint32_t* row0 = img.pixels + static_cast<size_t>(cy0) * img.pitch;
                const uint32_t* row1 = img.pixels + static_cast<size_t>(cy1) * img.pitch;
                const uint32_t c00 = row0[cx0], c10 = row0[cx1], c01 = row1[cx0], c11 = row1[cx1];
                if ((c00 | c10 | c01 | c11) == 0) continue;
                const uint32_t wx = static_cast<uint32_t>((fx >> 8) & 255),
                               wy = static_cast<uint32_t>((fy >> 8) & 255);
                Shade(dst, c00, c10, c01, c11, wx, wy, tint);
            }
        };
        clamped(0, inLo);
        for (int i = inLo; i < inHi; ++i, ++dst, fx += fdx, fy += fdy) {
            const uint32_t* row0 =
                img.pixels + static_cast<ptrdiff_t>(fy >> 16) * img.pitch + (fx >> 16);
            const uint32_t* row1 = row0 + img.pitch;
            const uint32_t c00 = row0[0], c10 = row0[1], c01 = row1[0], c11 = row1[1];
            if ((c00 | c10 | c01 | c11) == 0) continue;
            const uint32_t wx = static_cast<uint32_t>((fx >> 8) & 255),
                           wy = static_cast<uint32_t>((fy >> 8) & 255);
            Shade(dst, c00, c10, c01, c11, wx, wy, tint);
        }
        clamped(inHi, n);
    }
    if (touched) touched->Add(drawn);
    return true;
}

void QuadRasterizer::Composite(const PixelTarget& t, const uint32_t* layer, int layerPitch,
                               int layerFirstRow, const PixelBounds& area, int dx, int dy) {
    if (!t.pixels || !layer || area.empty()) return;
    int x0 = area.x0 + dx, y0 = area.y0 + dy, x1 = area.x1 + dx, y1 = area.y1 + dy;
    if (!Clip(t, x0, y0, x1, y1)) return;
    for (int y = y0; y < y1; ++y) {
        const uint32_t* src =
            layer + static_cast<ptrdiff_t>(y - dy - layerFirstRow) * layerPitch + (x0 - dx);
        uint32_t* dst = t.Row(y) + x0;
        int x = x0;
        // Layers are mostly empty: runs of four transparent pixels are skipped at once.
        for (; x + 4 <= x1; x += 4, src += 4, dst += 4) {
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            const __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s4, zero)) == 0xFFFF) continue;
            // Corpses are mostly solid: four opaque pixels simply replace what is under them.
            const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s4, opaque), opaque)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s4);
                continue;
            }
            // Two pixels to a register in 16-bit lanes: s + d * (256 - alpha of s) / 256.
            const __m128i d4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
            const __m128i full = _mm_set1_epi16(256);
            auto over = [&](__m128i s2, __m128i d2) {
                const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s2, 0xFF), 0xFF);
                return _mm_add_epi16(
                    s2, _mm_srli_epi16(_mm_mullo_epi16(d2, _mm_sub_epi16(full, alpha)), 8));
            };
            const __m128i lo = over(_mm_unpacklo_epi8(s4, zero), _mm_unpacklo_epi8(d4, zero));
            const __m128i hi = over(_mm_unpackhi_epi8(s4, zero), _mm_unpackhi_epi8(d4, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
#else
            uint64_t a, b;
            std::memcpy(&a, src, 8);
            std::memcpy(&b, src + 2, 8);
            if ((a | b) == 0) continue;
            Put(dst, src[0]);
            Put(dst + 1, src[1]);
            Put(dst + 2, src[2]);
            Put(dst + 3, src[3]);
#endif
        }
        for (; x < x1; ++x, ++src, ++dst) Put(dst, *src);
    }
}

}  // namespace engine
