#pragma once
// A sprite (or a plain colour) stretched over its rectangle: "Simple" (imageType) stretches it,
// "Sliced" keeps the sprite's border corners (nine-slice recipes), "Filled" shows the left
// fillAmount of it.
#include <string>

#include "engine/ui/graphic.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

class Image : public Graphic {
    DL_COMPONENT(Image)
  public:
    const Sprite* sprite = nullptr;
    std::string imageType = "Simple";
    bool preserveAspect = false;
    float fillAmount = 1;

    void Fields(FieldVisitor& v) override;
    void Draw(engine::Canvas& canvas, const Rect& screenRect, float pixelsPerUnit) override;
    void SetSprite(const Sprite* s) { sprite = s; }
};

}  // namespace engine::ui
