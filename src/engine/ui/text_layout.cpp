/*
 * Turns rich-text runs into positioned pieces in one pass from left to right. LayoutText cuts each
 * run into words, spaces and newlines and feeds them to Builder, which holds spaces back until a
 * word follows and starts a new line when that word would not fit. EndLine has to close each line,
 * the last one included, because the pieces can only get their bottoms once the largest size on
 * the line is known.
 */
#include "engine/ui/text_layout.h"

#include "engine/render/text_drawer.h"

namespace engine::ui {
namespace {

// A line's glyphs sit on a baseline about this fraction of the font size above its box bottom.
constexpr float kDescent = 0.24f;

// The fields without a default are set by LayoutText before the first word is added.
struct Builder {
    TextLayoutResult out;
    bool bold;
    float wrap;
    float lineSpacing;
    float x = 0;            // pen on the current line
    float lineMaxSize = 0;  // largest pixel size on the line
    bool lineHasWord = false;
    int line = 0;
    size_t lineFirstPiece = 0;
    float top = 0;   // the current line's top, from the block's top
    float lastSize;  // size of the last run, for empty lines

    float Width(const std::string& s, float px) const {
        return s.empty() ? 0 : TextDrawer::Measure(s, px, bold).x;
    }

    // Text that continues the line in the same size and colour is appended to the previous piece,
    // so a plain line becomes one piece and one draw call.
    void AddPiece(const std::string& s, float px, Color c, float w) {
        if (!out.pieces.empty() && static_cast<size_t>(out.pieces.size()) > lineFirstPiece) {
            TextPiece& last = out.pieces.back();
            if (last.line == line && last.pixelSize == px && last.color == c) {
                last.text += s;
                x += w;
                return;
            }
        }
        out.pieces.push_back({s, x, 0, px, c, line});
        x += w;
    }

    // The largest size sets the baseline. If its line height is 24 at size 20, the baseline lies
    // at 24 - 4.8 = 19.2, and a size 10 piece on that line gets its bottom at 21.6. Line spacing
    // scales the lines after the first, so the block's top does not move.
    void EndLine() {
        float size = lineMaxSize > 0 ? lineMaxSize : lastSize;
        float h = TextDrawer::LineHeight(size, bold) * (line == 0 ? 1 : lineSpacing);
        float baseline = top + h - kDescent * size;  // from the block's top, y down
        for (size_t i = lineFirstPiece; i < out.pieces.size(); ++i) {
            TextPiece& p = out.pieces[i];
            p.bottom = baseline + kDescent * p.pixelSize;
        }
        out.lineWidths.push_back(x);
        out.width = std::max(out.width, x);
        top += h;
        x = 0;
        lineMaxSize = 0;
        lineHasWord = false;
        ++line;
        lineFirstPiece = out.pieces.size();
    }

    // With wrap 60, a word of 30 after a word of 30 and a space of 5 needs 65 and moves down; the
    // spaces at the break are dropped. A glued word continues the previous one across a change of
    // run, so it stays on the line even when that makes the line wider than wrap.
    void Word(const std::string& word, float px, Color c, bool glued) {
        float w = Width(word, px);
        float spaceW = 0;
        for (auto& sp : pending) spaceW += Width(" ", sp.px);
        if (wrap > 0 && lineHasWord && !glued && x + spaceW + w > wrap) {
            EndLine();
            pending.clear();
        }
        if (wrap > 0 && w > wrap) out.overflowsWidth = true;
        for (auto& sp : pending) AddPiece(" ", sp.px, sp.color, Width(" ", sp.px));
        pending.clear();
        AddPiece(word, px, c, w);
        lineHasWord = true;
        lineMaxSize = std::max(lineMaxSize, px);
    }

    struct Space {
        float px;
        Color color;
    };
    std::vector<Space> pending;  // spaces after the last word, placed when a word follows
};

}  // namespace

TextLayoutResult LayoutText(const RichText& text, float scale, bool bold, float wrapWidth,
                            float lineSpacing) {
    Builder b;
    b.bold = bold;
    b.wrap = wrapWidth;
    b.lineSpacing = lineSpacing;
    b.lastSize = static_cast<float>(
        TextDrawer::QuantizeSize((text.runs.empty() ? 16 : text.runs.front().size) * scale));
    bool lastWasWord = false;
    for (const RichRun& run : text.runs) {
        float px = static_cast<float>(TextDrawer::QuantizeSize(run.size * scale));
        b.lastSize = px;
        const std::string& s = run.text;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\n') {
                // A line without words takes its height from the run that holds the newline.
                if (!b.lineHasWord) b.lineMaxSize = std::max(b.lineMaxSize, px);
                b.pending.clear();
                b.EndLine();
                lastWasWord = false;
                ++i;
            } else if (s[i] == ' ') {
                b.pending.push_back({px, run.color});
                lastWasWord = false;
                ++i;
            } else {
                size_t j = s.find_first_of(" \n", i);
                if (j == std::string::npos) j = s.size();
                b.Word(s.substr(i, j - i), px, run.color, lastWasWord);
                lastWasWord = true;
                i = j;
            }
        }
    }
    b.pending.clear();
    // Empty text therefore still yields one line, and a trailing newline adds an empty one.
    b.EndLine();
    b.out.height = b.top;
    return std::move(b.out);
}

}  // namespace engine::ui
