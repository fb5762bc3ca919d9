/*
 * Lays out a text and draws it piece by piece. Draw converts the screen rectangle to canvas units
 * and asks Layout for the lines; Layout parses the string, has LayoutText break it and, for best
 * fit, repeats this with smaller sizes. One result is kept together with the key that produced it,
 * so an unchanged text is not measured again. PreferredSize borrows the same slot and leaves it
 * marked empty.
 */
#include "engine/ui/text.h"

#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/text_drawer.h"
#include "engine/text/rich_text.h"

namespace engine::ui {
namespace {
// Stands for "the text's own colour" in the parsed runs.
constexpr Color kUntagged{-1, -1, -1, -1};
}  // namespace

DL_REGISTER_COMPONENT(Text, Graphic)

void Text::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("text", text);
    v("fontSize", fontSize);
    v("bold", bold);
    v("alignment", alignment);
    v("wrap", wrap);
    v("lineSpacing", lineSpacing);
    v("richText", richText);
    v("bestFit", bestFit);
    v("minSize", minSize);
}

void Text::RegisterMethods(MethodTable<Text>& m) {
    m.Add("SetText", &Text::SetText);
}

// Prefix and suffix are matched separately: "MiddleRight" gives {1, 0.5}, and an unknown name
// keeps 0 on both axes, the upper left.
Vec2 Text::AlignmentFactors(const std::string& a) {
    Vec2 f{0, 0};
    if (a.starts_with("Middle"))
        f.y = 0.5f;
    else if (a.starts_with("Lower"))
        f.y = 1;
    if (a.ends_with("Center"))
        f.x = 0.5f;
    else if (a.ends_with("Right"))
        f.x = 1;
    return f;
}

// The reference points at the single cached result, which the next call with another key
// overwrites. Every input that affects the layout has to be part of Key, or a stale result is
// returned.
const TextLayoutResult& Text::Layout(float width, float scale, float height) {
    const Color base = kUntagged;
    Key k{text,  fontSize, bold,  wrap,        richText, bestFit, caret_,
          width, height,   scale, lineSpacing, base,     minSize};
    if (cached_ && k == key_) return layout_;
    std::string shown = caret_ ? text + "|" : text;
    float wrapPx = wrap && width > 0 ? width * scale : 0;
    float size = static_cast<float>(fontSize);
    // From fontSize 24 and minSize 10 the sizes tried are 24, 21, 18, 16, 14, 12 and 10. The last
    // layout is kept even if it does not fit, after fourteen tries at most.
    for (int attempt = 0;; ++attempt) {
        RichText rich =
            richText ? ParseRichText(shown, size, base) : RichText{{{shown, size, base}}, false};
        layout_ = LayoutText(rich, scale, bold, wrapPx, lineSpacing);
        bool fits = !(height > 0 && layout_.height > height * scale + 0.5f) &&
                    !layout_.overflowsWidth && !(width > 0 && layout_.width > width * scale + 0.5f);
        if (!bestFit || fits || size <= static_cast<float>(minSize) || attempt > 12) break;
        size = std::max(static_cast<float>(minSize), std::floor(size * 0.9f));
    }
    key_ = k;
    cached_ = true;
    return layout_;
}

Vec2 Text::PreferredSize(float scale) {
    bool w = wrap;
    wrap = false;
    // Width 0 and height 0 switch off the fit tests, so best fit does not shrink the text here.
    const TextLayoutResult& l = Layout(0, scale);
    wrap = w;
    cached_ = false;
    return {l.width / scale, l.height / scale};
}

void Text::Draw(engine::Canvas& canvas, const Rect& r, float scale) {
    Color tint = drawColor();
    if (tint.a <= 0 || (text.empty() && !caret_) || scale <= 0) return;
    const TextLayoutResult& l = Layout(r.width / scale, scale, r.height / scale);
    Vec2 f = AlignmentFactors(alignment);
    float top = r.y + r.height - (r.height - l.height) * f.y;  // the block's top edge, y up
    TextStyle style;
    style.bold = bold;
    style.horizontal = TextAlign::Start;
    style.vertical = TextAlign::Start;
    for (const TextPiece& p : l.pieces) {
        float lineW =
            p.line < static_cast<int>(l.lineWidths.size()) ? l.lineWidths[p.line] : l.width;
        float x = r.x + (r.width - lineW) * f.x + p.x;
        float y = top - p.bottom;
        if (p.text.find_first_not_of(' ') == std::string::npos) continue;
        style.size = p.pixelSize;
        // A colour tag replaces the text's colour; the control's tint still applies.
        if (p.color == kUntagged) {
            style.color = tint;
        } else {
            style.color = p.color * this->tint();
            // Swaps the alpha of the text's own colour for that of the tag while keeping any
            // further fading contained in drawColor; the floor avoids a division by zero.
            style.color.a *= tint.a / std::max(color.a * this->tint().a, 1e-6f);
        }
        canvas.DrawText(p.text, {std::round(x), std::round(y), 0, 0}, style);
    }
}

}  // namespace engine::ui
