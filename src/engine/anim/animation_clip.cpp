/*
 * Evaluates animation curves and answers questions about the properties they drive. Sprites are
 * mapped to numbers through one table shared by the whole process, so a sprite track can be
 * sampled like any other and its result turned back into a pointer.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <vector>

namespace engine {

const char* AnimPropertyName(AnimProperty p) {
    switch (p) {
        case AnimProperty::PositionX:
            return "positionX";
        case AnimProperty::PositionY:
            return "positionY";
        case AnimProperty::Rotation:
            return "rotation";
        case AnimProperty::ScaleX:
            return "scaleX";
        case AnimProperty::ScaleY:
            return "scaleY";
        case AnimProperty::Active:
            return "active";
        case AnimProperty::ColorR:
            return "colorR";
        case AnimProperty::ColorG:
            return "colorG";
        case AnimProperty::ColorB:
            return "colorB";
        case AnimProperty::ColorA:
            return "alpha";
        case AnimProperty::Sprite:
            return "sprite";
        case AnimProperty::OffsetX:
            return "offsetX";
        case AnimProperty::OffsetY:
            return "offsetY";
        case AnimProperty::RotationOffset:
            return "rotationOffset";
        case AnimProperty::Count:
            break;
    }
    return "?";
}

bool IsDiscrete(AnimProperty p) {
    return p == AnimProperty::Active || p == AnimProperty::Sprite;
}

bool IsRelative(AnimProperty p) {
    return p == AnimProperty::OffsetX || p == AnimProperty::OffsetY ||
           p == AnimProperty::RotationOffset;
}

namespace {
std::vector<const Sprite*>& SpriteTable() {
    static std::vector<const Sprite*> t{nullptr};
    return t;
}
}  // namespace

// Numbers are positions in a table that only grows, so they stay valid for the whole run. The same
// sprite gets the same number again, and null finds slot 0.
int InternSprite(const Sprite* sprite) {
    auto& t = SpriteTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == sprite) return static_cast<int>(i);
    t.push_back(sprite);
    return static_cast<int>(t.size() - 1);
}

const Sprite* InternedSprite(int number) {
    auto& t = SpriteTable();
    return number > 0 && number < static_cast<int>(t.size()) ? t[number] : nullptr;
}

// Times outside the keys give the first or last value, and a track without keys gives 0. These
// early returns also ensure that the search below finds a key with another before it. Between keys
// (0, 10) and (2, 20), t = 0.5 gives 10 + 10 * 0.5 / 2 = 12.5.
float AnimTrack::Sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The last key at or before t.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const AnimKey& k) { return v < k.time; });
    const AnimKey& b = *it;
    const AnimKey& a = *(it - 1);
    if (a.constant || b.time <= a.time) return a.value;
    return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
}

const AnimationClip* AnimationClip::Find(const std::string& name) {
    return Assets::Find<AnimationClip>(name);
}

}  // namespace engine
