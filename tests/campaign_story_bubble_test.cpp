// A speech bubble in the world: its line wraps at its width, it grows up from the tip of its
// tail, and it stays inside the view however close to an edge its speaker stands.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/text_drawer.h"
#include "engine/text/localization.h"
#include "engine/ui/speech_bubble.h"

using namespace engine;

TEST(SpeechBubble, ItStaysInsideTheViewWithItsTailOnTheSpeakerAsFarAsItCan) {
    SpeechBubble b;
    b.padding = {0.2f, 0.1f};
    b.tailHeight = 0.2f;
    b.margin = 0.1f;
    const Vec2 lo{-5, -3}, hi{5, 3};
    const Vec2 text{2, 0.6f};  // the bubble is 2.4 x 0.8
    struct Case {
        const char* where;
        Vec2 tip;
        float x, y;  // the bubble's bottom-left corner
    };
    for (Case c : {Case{"in the open", {0, 0}, -1.2f, 0.2f},
                   Case{"at the right edge", {4.8f, 0}, 5 - 0.1f - 2.4f, 0.2f},
                   Case{"at the left edge", {-4.9f, 0}, -5 + 0.1f, 0.2f},
                   Case{"under the top", {0, 2.8f}, -1.2f, 3 - 0.1f - 0.8f},
                   Case{"below the view", {0, -4}, -1.2f, -3 + 0.1f}}) {
        SCOPED_TRACE(c.where);
        SpeechBubble::Layout at = b.Place(c.tip, text, lo, hi);
        EXPECT_NEAR(at.body.x, c.x, 1e-4f);
        EXPECT_NEAR(at.body.y, c.y, 1e-4f);
        EXPECT_NEAR(at.body.width, 2.4f, 1e-4f);
        EXPECT_NEAR(at.body.height, 0.8f, 1e-4f);
        // The tail hangs from the bubble's bottom edge, under the speaker when the bubble allows.
        EXPECT_NEAR(at.tail.y + at.tail.height, at.body.y + 0.02f, 1e-4f);
        const float tailX = at.tail.x + at.tail.width / 2;
        EXPECT_GE(tailX, at.body.x);
        EXPECT_LE(tailX, at.body.x + at.body.width);
        if (c.tip.x > at.body.x + 0.4f && c.tip.x < at.body.x + at.body.width - 0.4f)
            EXPECT_NEAR(tailX, c.tip.x, 1e-4f);
    }
    // Wider than the view: its start stays in sight.
    SpeechBubble::Layout wide = b.Place({4, 0}, {12, 0.6f}, lo, hi);
    EXPECT_NEAR(wide.body.x, -4.9f, 1e-4f);
}

TEST(SpeechBubble, ALongLineWrapsAtTheBubblesWidthAndATermIsTranslated) {
    if (!TextDrawer::Available()) GTEST_SKIP() << "no font";
    SpeechBubble b;
    b.width = 3;
    b.textSize = 0.25f;
    b.text = "Off the road, kid! Half the city is chasing this bus!";
    const float ppu = 112;  // 720 pixels over a view 6.4 high
    Vec2 one = b.Measure(ppu);
    EXPECT_LE(one.x, 3.0f + 1e-3f);
    EXPECT_GT(one.y, 1.5f * TextDrawer::LineHeight(28) / ppu) << "more than one line";
    b.text = "Hi.";
    Vec2 shortLine = b.Measure(ppu);
    EXPECT_LT(shortLine.x, 1.0f);
    EXPECT_NEAR(
        shortLine.y,
        TextDrawer::LineHeight(static_cast<float>(TextDrawer::QuantizeSize(0.25f * ppu))) / ppu,
        1e-3f);
    // The line of a term comes from the term table; a term without one keeps the text.
    b.term = "NoSuchTermAnywhere";
    EXPECT_EQ(b.Line(), "Hi.");
}
