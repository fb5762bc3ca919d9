/*
 * Implements interpolation, colour parsing and angle arithmetic over the small value types. The
 * functions change no shared state, so they can be called in any order. LerpAngle rests on
 * DeltaAngle to choose the way round, and the matrix builder only converts degrees before passing
 * on to the inline overload.
 */
#include "engine/core/math.h"

#include <cctype>
#include <cstring>
#include <string>

namespace engine {

Vec3 Slerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    float la = a.Length(), lb = b.Length();
    // A near-zero vector has no usable direction and dividing by its length would blow up, so a
    // straight blend is taken.
    if (la < 1e-6f || lb < 1e-6f) return Lerp(a, b, t);
    Vec3 na = a / la, nb = b / lb;
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN.
    float dot = Clamp(Dot(na, nb), -1.0f, 1.0f);
    float theta = std::acos(dot) * t;
    // Removing nb's part along na leaves a vector perpendicular to na; the two then span the plane
    // of the turn.
    Vec3 rel = nb - na * dot;
    float relLen = rel.Length();
    Vec3 dir;
    if (relLen < 1e-6f) {
        // Parallel (same or opposite): fall back to a linear direction blend.
        dir = Lerp(na, nb, t).Normalized();
        // Exactly opposite directions cancel at t = 0.5 and normalise to zero; na stands in.
        if (dir.SqrLength() < 1e-12f) dir = na;
    } else {
        rel = rel / relLen;
        dir = na * std::cos(theta) + rel * std::sin(theta);
    }
    return dir * Lerp(la, lb, t);
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

static int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool ParseColor(const char* text, Color& out) {
    if (!text) return false;
    if (text[0] == '#') {
        const char* h = text + 1;
        size_t n = std::strlen(h);
        for (size_t i = 0; i < n; ++i)
            if (HexDigit(h[i]) < 0) return false;
        auto byteAt = [&](size_t i) { return (HexDigit(h[i]) * 16 + HexDigit(h[i + 1])) / 255.0f; };
        // Times 17 doubles the digit: "8" gives 136, the same as "88".
        auto nibbleAt = [&](size_t i) { return HexDigit(h[i]) * 17 / 255.0f; };
        if (n == 3 || n == 4) {
            out = {nibbleAt(0), nibbleAt(1), nibbleAt(2), n == 4 ? nibbleAt(3) : 1.0f};
            return true;
        }
        if (n == 6 || n == 8) {
            out = {byteAt(0), byteAt(2), byteAt(4), n == 8 ? byteAt(6) : 1.0f};
            return true;
        }
        return false;
    }
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNames[] = {
        {"black", {0, 0, 0, 1}},
        {"white", {1, 1, 1, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
        {"purple", {0.5f, 0, 0.5f, 1}},
        {"brown", {0.65f, 0.16f, 0.16f, 1}},
        {"clear", {0, 0, 0, 0}},
    };
    std::string lower;
    // The unsigned char cast is needed because tolower is undefined for negative values.
    for (const char* p = text; *p; ++p)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const auto& n : kNames)
        if (lower == n.name) {
            out = n.color;
            return true;
        }
    return false;
}

float NormalizeAngle360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which lies outside the range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    // From 350 to 10 the raw difference is -340, which becomes 20.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

// The result isn't wrapped: halfway from 350 to 10 is 360.
float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * t;
}

Mat2D Mat2D::TRS(Vec2 p, float rotationDeg, Vec2 s) {
    float r = rotationDeg * kDeg2Rad;
    return TRS(p, std::sin(r), std::cos(r), s);
}

}  // namespace engine
