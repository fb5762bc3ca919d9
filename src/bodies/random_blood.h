#pragma once
// On a blood decal template: each new decal gets a random sprite and colour, then the component
// removes itself so the decal keeps that look until the pool reuses it.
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

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
};

}  // namespace deadlanes
