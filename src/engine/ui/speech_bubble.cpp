#include "engine/ui/speech_bubble.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"
#include "engine/render/text_drawer.h"
#include "engine/text/localization.h"

namespace engine {

DL_REGISTER_COMPONENT(SpeechBubble, Renderer)

void SpeechBubble::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("term", term);
    v("text", text);
    v("width", width, Between(0.2, 100));
    v("textSize", textSize, Between(0.01, 10));
    v("bold", bold);
    v("padding", padding, Between(0, 10));
    v("tailHeight", tailHeight, Between(0, 10));
    v("margin", margin, Between(0, 10));
    v("bubble", bubble);
    v("tail", tail);
    v("bubbleColor", bubbleColor);
    v("textColor", textColor);
}

std::string SpeechBubble::Line() const {
    return term.empty() ? text : Localization::Translate(term, text);
}

Vec2 SpeechBubble::Measure(float pixelsPerUnit) const {
    const std::string line = Line();
    if (line.empty() || pixelsPerUnit <= 0) return {0, 0};
    // Measured as the canvas will draw it: at the font size the picture's scale gives.
    float size = static_cast<float>(TextDrawer::QuantizeSize(textSize * pixelsPerUnit));
    float wrap = width * pixelsPerUnit;
    auto lines = TextDrawer::Layout(line, size, bold, wrap);
    float widest = 0;
    for (const TextLine& l : lines) widest = std::max(widest, l.width);
    float height = TextDrawer::LineHeight(size, bold) * static_cast<float>(lines.size());
    return {widest / pixelsPerUnit, height / pixelsPerUnit};
}

SpeechBubble::Layout SpeechBubble::Place(Vec2 tip, Vec2 textArea, Vec2 visMin, Vec2 visMax) const {
    Layout out;
    float w = textArea.x + 2 * padding.x, h = textArea.y + 2 * padding.y;
    float x = tip.x - w / 2, y = tip.y + tailHeight;
    // Inside the view: the right and top edges first, so a bubble wider or taller than the view
    // keeps its start and its first line.
    x = std::max(std::min(x, visMax.x - margin - w), visMin.x + margin);
    y = std::min(std::max(y, visMin.y + margin), visMax.y - margin - h);
    x = std::max(x, visMin.x + margin);
    out.body = {x, y, w, h};
    // The tail hangs from the bottom edge toward the tip, never past the rounded corners.
    float tailW = tailHeight * 1.1f;
    float inset = std::min(padding.x + tailW / 2, w / 2);
    float tx = std::clamp(tip.x, x + inset, x + w - inset);
    out.tail = {tx - tailW / 2, y - tailHeight, tailW, tailHeight + 0.02f};
    return out;
}

void SpeechBubble::Draw(Canvas& canvas) {
    const std::string line = Line();
    if (line.empty()) return;
    Vec2 area = Measure(canvas.pixelsPerUnit());
    if (area.x <= 0) return;
    Vec2 tip = gameObject()->position().xy();
    Layout at = Place(tip, area, canvas.visibleMin(), canvas.visibleMax());
    if (tail && tailHeight > 0) canvas.DrawSpriteRect(tail, at.tail, bubbleColor);
    if (bubble)
        canvas.DrawSpriteRect(bubble, at.body, bubbleColor);
    else
        canvas.FillRect(at.body, bubbleColor);
    TextStyle style;
    style.size = textSize;
    style.bold = bold;
    style.color = textColor;
    style.horizontal = TextAlign::Center;
    style.vertical = TextAlign::Center;
    style.wrap = true;
    // The text's own rectangle, a hair wider than measured so the same words wrap the same way.
    ViewportRect text{at.body.x + padding.x - 0.01f, at.body.y + padding.y, area.x + 0.02f, area.y};
    canvas.DrawText(line, text, style);
}

}  // namespace engine
