#pragma once
// A speech bubble in the world: a sprite stretched round a wrapped, localized line of text, with
// a tail pointing down at whoever speaks. The object's position is the tip of the tail (put it
// just above the speaker's head); the bubble grows upward from there, centred on it, and is
// pushed back inside the view of the camera that draws it, so a line is never cut off at the
// screen's edge (the tail keeps pointing at the speaker as far as the bubble's width allows).
//   { "type": "SpeechBubble", "term": "StoryPlayerHello", "text": "Hello?", "width": 3,
//     "textSize": 0.24, "bubble": "UIBubble", "tail": "UIBubbleTail" }
#include <string>

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {

class Sprite;

class SpeechBubble : public Renderer {
    DL_COMPONENT(SpeechBubble)
  public:
    std::string term;        // the line's term in the term tables
    std::string text;        // the line when the term has no translation
    float width = 3;         // widest line, in world units, before the text wraps
    float textSize = 0.24f;  // the text's height in world units
    bool bold = false;
    Vec2 padding{0.16f, 0.12f};  // between the text and the bubble's edge
    float tailHeight = 0.22f;
    float margin = 0.08f;  // kept free between the bubble and the edge of the view
    const Sprite* bubble = nullptr;
    const Sprite* tail = nullptr;
    Color bubbleColor = Color::White();
    Color textColor{0.1f, 0.1f, 0.12f, 1};

    void Fields(FieldVisitor& v) override;
    void Draw(Canvas& canvas) override;

    // The text shown: the term's translation, else `text`.
    std::string Line() const;

    struct Layout {
        ViewportRect body;  // the bubble's rectangle (bottom-left corner and size)
        ViewportRect tail;  // the tail's, its bottom edge at the speaker
    };
    // Where a bubble of the given text size (world units, without padding) goes for a tail tip
    // at `tip`, inside the visible area [visMin, visMax].
    Layout Place(Vec2 tip, Vec2 textArea, Vec2 visMin, Vec2 visMax) const;
    // The size the line takes at `pixelsPerUnit`, wrapped at `width`, in world units.
    Vec2 Measure(float pixelsPerUnit) const;
};

}  // namespace engine
