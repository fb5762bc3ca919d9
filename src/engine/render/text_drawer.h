#pragma once
// Text with SDL2_ttf and the DejaVu fonts. Measuring works without a window (layout in headless
// runs); drawing goes through a Canvas (canvas.h), which caches one texture per line, size and
// style. Sizes are pixel heights of the font (roughly the height of a capital letter plus
// descenders).
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class TextAlign { Start, Center, End };  // left/bottom, centre, right/top

struct TextStyle {
    float size = 24;  // pixels
    bool bold = false;
    Color color = Color::White();
    TextAlign horizontal = TextAlign::Start;
    TextAlign vertical = TextAlign::Center;
    bool wrap = false;  // break lines at spaces to fit the rectangle's width
};

struct TextLine {
    std::string text;
    float width = 0;
};

class TextDrawer {
  public:
    // Size of the text in pixels (lines split at '\n'; wrapped when wrapWidth > 0).
    static Vec2 Measure(const std::string& text, float size, bool bold = false,
                        float wrapWidth = 0);
    // Distance between the baselines of two lines, in pixels.
    static float LineHeight(float size, bool bold = false);
    static std::vector<TextLine> Layout(const std::string& text, float size, bool bold,
                                        float wrapWidth);
    // False when no font could be opened (the reason is logged once).
    static bool Available();
    // Font files tried in order: DEADLANES_FONT (if set), content/fonts/, then the system's DejaVu.
    static void SetContentFolder(const std::string& folder);
    // Opaque TTF_Font* for the device that draws glyphs.
    static void* Font(float size, bool bold);
    static int QuantizeSize(float size);
};

}  // namespace engine
