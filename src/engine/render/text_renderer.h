#pragma once
// Text in the world (speech bubbles, damage numbers, labels), anchored at its object's position.
#include <string>

#include "engine/render/renderer.h"

namespace engine {

class TextRenderer : public Renderer {
    DL_COMPONENT(TextRenderer)
  public:
    std::string text;
    float size = 0.5f;  // line height in world units
    Color color = Color::White();
    bool bold = false;
    std::string align = "center";  // left, center, right: which side sits on the object

    void Fields(FieldVisitor& v) override;
    void Draw(Canvas& canvas) override;
};

}  // namespace engine
