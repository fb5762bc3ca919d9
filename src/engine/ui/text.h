#pragma once
// A text in a UI rectangle: font size in canvas units, one of nine alignments ("UpperLeft" ...
// "LowerRight"), word wrap, line spacing, bold, and the rich-text subset of rich_text.h. With
// bestFit the size shrinks (down to minSize) until the text fits its rectangle.
#include <string>

#include "engine/ui/graphic.h"
#include "engine/ui/text_layout.h"

namespace engine::ui {

class Text : public Graphic {
    DL_COMPONENT(Text)
  public:
    std::string text;
    int fontSize = 24;
    bool bold = false;
    std::string alignment = "UpperLeft";
    bool wrap = true;
    float lineSpacing = 1;
    bool richText = true;
    bool bestFit = false;
    int minSize = 10;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Text>& m);
    void Draw(engine::Canvas& canvas, const Rect& screenRect, float pixelsPerUnit) override;

    void SetText(const std::string& t) { text = t; }
    const std::string& GetText() const { return text; }
    // A caret drawn after the text (input fields).
    void SetCaret(bool visible) { caret_ = visible; }

    // The laid-out text for a rectangle width (canvas units) at a scale (pixels per unit).
    const TextLayoutResult& Layout(float width, float pixelsPerUnit, float height = 0);
    // The size the text wants, in canvas units, without wrapping.
    Vec2 PreferredSize(float pixelsPerUnit = 1);
    // Horizontal and vertical placement from the alignment: 0 start, 0.5 centre, 1 end
    // (vertical 0 is the top).
    static Vec2 AlignmentFactors(const std::string& alignment);

  private:
    struct Key {
        std::string text;
        int fontSize;
        bool bold, wrap, richText, bestFit, caret;
        float width, height, scale, lineSpacing;
        Color color;
        int minSize;
        bool operator==(const Key&) const = default;
    };
    Key key_{};
    bool cached_ = false;
    TextLayoutResult layout_;
    bool caret_ = false;
};

}  // namespace engine::ui
