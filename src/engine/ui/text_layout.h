#pragma once
// Lays rich text out in lines: words wrap at spaces to a width, '\n' breaks lines, and runs of
// different sizes on one line share a baseline. Positions are pixels from the block's top-left
// corner (y down), so a text is measured once and placed by its alignment.
#include <string>
#include <vector>

#include "engine/text/rich_text.h"

namespace engine::ui {

struct TextPiece {
    std::string text;
    float x = 0;       // left edge, from the line's start
    float bottom = 0;  // bottom of the piece's line box, from the block's top
    float pixelSize = 0;
    Color color;
    int line = 0;
};

struct TextLayoutResult {
    std::vector<TextPiece> pieces;
    std::vector<float> lineWidths;
    float width = 0, height = 0;
    bool overflowsWidth = false;  // a word alone is wider than the wrap width
};

// scale turns the runs' sizes into pixels; wrapWidth <= 0 does not wrap.
TextLayoutResult LayoutText(const RichText& text, float scale, bool bold, float wrapWidth,
                            float lineSpacing = 1);

}  // namespace engine::ui
