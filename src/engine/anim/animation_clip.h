#pragma once
// A keyframed animation: tracks that drive one property of an object found by its path below the
// animator's object ("Body/LeftArm"; "" is the animator's own object), and events that call a
// method by name on the animator's object at given times. Clips come from content/animations
// (animation_library.h).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/arg.h"
#include "engine/core/asset.h"

namespace engine {

class Sprite;

enum class AnimProperty : uint8_t {
    PositionX,
    PositionY,  // local position
    Rotation,   // local rotation, degrees
    ScaleX,
    ScaleY,  // local scale
    Active,  // the object's own active flag (0 or 1)
    ColorR,
    ColorG,
    ColorB,
    ColorA,  // the "color" of a sprite renderer, UI image or text
    Sprite,  // the "sprite" of a sprite renderer or UI image
    // Relative to the pose the object had when bound, so one clip fits rigs of any proportions.
    OffsetX,
    OffsetY,
    RotationOffset,
    Count
};

// Property names as content writes them ("positionX", "rotation", "alpha", "sprite"...).
const char* AnimPropertyName(AnimProperty p);
// True for properties that never blend (active, sprite).
bool IsDiscrete(AnimProperty p);
// True for the offsets, whose values add to the pose at binding.
bool IsRelative(AnimProperty p);
// Sprites as numbers, so sprite tracks are curves like the others: 0 is no sprite.
int InternSprite(const Sprite* sprite);
const Sprite* InternedSprite(int number);

struct AnimKey {
    float time = 0;
    float value = 0;
    bool constant = false;  // holds its value until the next key instead of moving to it
};

struct AnimTrack {
    std::string path;
    AnimProperty property = AnimProperty::PositionX;
    std::vector<AnimKey> keys;  // sorted by time; Sprite tracks hold InternSprite numbers
    float Sample(float t) const;
};

struct AnimEvent {
    float time = 0;
    std::string method;
    Arg arg;                 // number, string or asset (a sound clip)
    std::string objectPath;  // object argument: a path below the animator's object (when hasObject)
    bool hasObject = false;
};

class AnimationClip : public Asset {
  public:
    static constexpr const char* kAssetKind = "animclip";

    float length = 1;  // seconds
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // sorted by time

    static const AnimationClip* Find(const std::string& name);
};

}  // namespace engine
