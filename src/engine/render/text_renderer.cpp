/*
 * Draws a text centred vertically on its object's position, taking the size from the object's
 * vertical scale and the side from align.
 */
#include "engine/render/text_renderer.h"

#include "engine/render/canvas.h"

namespace engine {

DL_REGISTER_COMPONENT(TextRenderer, Renderer)

void TextRenderer::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("text", text);
    v("size", size);
    v("color", color);
    v("bold", bold);
    v("align", align);
}

void TextRenderer::Draw(Canvas& canvas) {
    if (text.empty()) return;
    TextStyle style;
    // The absolute value keeps the size positive on an object mirrored vertically.
    style.size = size * std::fabs(gameObject()->lossyScale().y);
    style.color = color;
    style.bold = bold;
    // A value other than left or right is centred.
    style.horizontal = align == "left"    ? TextAlign::Start
                       : align == "right" ? TextAlign::End
                                          : TextAlign::Center;
    style.vertical = TextAlign::Center;
    canvas.DrawTextAt(text, gameObject()->position().xy(), style);
}

}  // namespace engine
