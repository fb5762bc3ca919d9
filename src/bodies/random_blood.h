#pragma once
// On a blood decal template: each new decal gets a random sprite and colour, a turn, a size and
// a side, then the component removes itself so the decal keeps that look until the pool reuses
// it. The turn, size and side come from the looks stream (looks_random.h) at the decal's place.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class RandomBlood : public engine::Component {
    DL_COMPONENT(RandomBlood)
  public:
    engine::Ref<engine::SpriteRenderer> sr;
    std::vector<const engine::Sprite*> sprites;
    engine::Gradient colors;
    engine::Color color;
    float colorA = 1;
    float turn = 0;                   // degrees either way
    engine::Vec2 sizeRange = {1, 1};  // factor on the template's scale, smallest to largest
    bool flip = false;                // half of the decals are mirrored

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
};

}  // namespace deadlanes
