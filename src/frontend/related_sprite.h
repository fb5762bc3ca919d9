#pragma once
// Gives a scene object a random sprite and colour that may follow those of other objects: copy
// another's sprite or colour, or pick from a second list when another shows an entry of a first
// list. Runs once when first active, then removes itself (the chosen look stays). References
// choose first, so chains resolve from their end, and every object chooses only once.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/curve.h"

namespace engine {
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace deadlanes {

class RelatedSprite : public engine::Component {
    DL_COMPONENT(RelatedSprite)
  public:
    engine::Ref<RelatedSprite> refSprites;
    engine::Ref<RelatedSprite> refColors;
    std::vector<const engine::Sprite*> sprites;
    engine::Ref<RelatedSprite> refSpritesForMatching;
    std::vector<const engine::Sprite*> spritesForMatching;
    std::vector<const engine::Sprite*> spritesForMatched;
    engine::Gradient colors;
    float darkRatio = 0;
    bool spriteReady = false;
    bool colorReady = false;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnStarted() override;

    void SetSprite();
    void SetColor();
    engine::Color GetColor(engine::Color base) const;

  private:
    void ChooseSprite();
    void ReportLoop(const char* what);
    const engine::Sprite* ShownSprite() const;
    void Show(const engine::Sprite* s);

    bool choosingSprite_ = false;
    bool choosingColor_ = false;
    bool loopReported_ = false;
};

}  // namespace deadlanes
