#pragma once
// Value curves and colour gradients authored in content.
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct CurveKey {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0;
    bool autoTangents = true;  // tangents follow the neighbouring keys (piecewise linear)
};

class AnimationCurve {
  public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys);
    static AnimationCurve Constant(float value);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Hermite interpolation between keys; the end values hold outside the keys; 0 with no keys.
    float Evaluate(float t) const;
    const std::vector<CurveKey>& keys() const { return keys_; }
    void SetKeys(std::vector<CurveKey> keys);
    bool empty() const { return keys_.empty(); }
    bool operator==(const AnimationCurve& o) const;

  private:
    std::vector<CurveKey> keys_;
};

struct GradientColorKey {
    float time = 0;
    Color color;
};
struct GradientAlphaKey {
    float time = 0;
    float alpha = 1;
};

class Gradient {
  public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    // Linear blend of the keys; white when there are none.
    Color Evaluate(float t) const;
    const std::vector<GradientColorKey>& colorKeys() const { return colors_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphas_; }
    bool operator==(const Gradient& o) const;

  private:
    std::vector<GradientColorKey> colors_;
    std::vector<GradientAlphaKey> alphas_;
};

}  // namespace engine
