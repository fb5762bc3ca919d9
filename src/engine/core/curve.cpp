/*
 * Evaluates keyed value curves and colour gradients at a given time. Keys are sorted by time when
 * they are stored, and the lookups depend on that order. A curve also gets its automatic tangents
 * at that point, so evaluating only finds the surrounding pair of keys and blends them. A gradient
 * keeps colour and alpha in separate key lists, samples each on its own and joins the results.
 */
#include "engine/core/curve.h"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) {
    SetKeys(std::move(keys));
}

AnimationCurve AnimationCurve::Constant(float value) {
    return AnimationCurve({CurveKey{0, value}});
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    return AnimationCurve({CurveKey{t0, v0}, CurveKey{t1, v1}});
}

void AnimationCurve::SetKeys(std::vector<CurveKey> keys) {
    // Must come before the tangent pass, which reads neighbours by index. A stable sort keeps keys
    // with equal times in the order given, so a step can be written as two keys at one time.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].autoTangents) continue;
        auto slope = [&](size_t a, size_t b) {
            float dt = keys[b].time - keys[a].time;
            return dt > 1e-9f ? (keys[b].value - keys[a].value) / dt : 0.0f;
        };
        // Both ends of a segment get the same slope, which makes the Hermite blend a straight
        // line. Keys (0, 0) and (2, 4) give slope 2, and at t = 1 the result is 2.
        keys[i].inTangent = i > 0 ? slope(i - 1, i) : 0.0f;
        keys[i].outTangent = i + 1 < keys.size() ? slope(i, i + 1) : 0.0f;
    }
    keys_ = std::move(keys);
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // Finds the first key later than t. The two end checks above guarantee that it exists and has
    // a key before it. On interior keys sharing time t, k0 is the last of them, so its value wins.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const CurveKey& k) { return v < k.time; });
    const CurveKey& k1 = *it;
    const CurveKey& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (dt <= 1e-9f) return k1.value;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are slopes per unit of time, so dt scales them to the segment's 0 to 1 range.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

bool AnimationCurve::operator==(const AnimationCurve& o) const {
    if (keys_.size() != o.keys_.size()) return false;
    for (size_t i = 0; i < keys_.size(); ++i) {
        // Floats are compared exactly, and autoTangents is left out: only the resulting tangents
        // count.
        const auto &a = keys_[i], &b = o.keys_[i];
        if (a.time != b.time || a.value != b.value || a.inTangent != b.inTangent ||
            a.outTangent != b.outTangent)
            return false;
    }
    return true;
}

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas)
    : colors_(std::move(colors)), alphas_(std::move(alphas)) {
    std::stable_sort(colors_.begin(), colors_.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(alphas_.begin(), alphas_.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
}

template <class Key, class Get>
static auto Sample(const std::vector<Key>& keys, float t, Get get) {
    // Reads the first and last key, so callers must pass a non-empty list.
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            float s = span > 1e-9f ? (t - keys[i - 1].time) / span : 1.0f;
            return Lerp(get(keys[i - 1]), get(keys[i]), s);
        }
    }
    return get(keys.back());
}

Color Gradient::Evaluate(float t) const {
    Color c = Color::White();
    if (!colors_.empty()) c = Sample(colors_, t, [](const GradientColorKey& k) { return k.color; });
    // Alpha keys replace the alpha that came with the colour keys; without them that alpha stays.
    if (!alphas_.empty())
        c.a = Sample(alphas_, t, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

bool Gradient::operator==(const Gradient& o) const {
    if (colors_.size() != o.colors_.size() || alphas_.size() != o.alphas_.size()) return false;
    for (size_t i = 0; i < colors_.size(); ++i)
        if (colors_[i].time != o.colors_[i].time || !(colors_[i].color == o.colors_[i].color))
            return false;
    for (size_t i = 0; i < alphas_.size(); ++i)
        if (alphas_[i].time != o.alphas_[i].time || alphas_[i].alpha != o.alphas_[i].alpha)
            return false;
    return true;
}

}  // namespace engine
