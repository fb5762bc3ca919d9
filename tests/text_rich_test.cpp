// The rich-text subset: sizes and colours, quoted or not, nested; anything malformed is plain.
#include <gtest/gtest.h>

#include "engine/text/rich_text.h"

using namespace engine;

namespace {
// Each test parses a marked-up string with a base size and colour, then compares the resulting
// runs and the malformed flag. A run carries its text with the size and colour in force at that
// point.
const Color kWhite = Color::White();
// This is #FFB200 as fractions: FF is 255/255 = 1, B2 is 178/255 and 00 is 0.
const Color kAmber{1, 178 / 255.0f, 0, 1};
}  // namespace

TEST(TextRichText, NestedTagsGiveRunsWithTheirSizeAndColour) {
    RichText r =
        ParseRichText("76%\n<size=\"20\">13/<color=#FFB200>105</color></size> left", 30, kWhite);
    ASSERT_FALSE(r.malformed);
    ASSERT_EQ(r.runs.size(), 4u);
    EXPECT_EQ(r.runs[0], (RichRun{"76%\n", 30, kWhite}));
    EXPECT_EQ(r.runs[1], (RichRun{"13/", 20, kWhite}));
    // The inner tag changes only the colour and keeps size 20 from the tag around it; once both
    // close, the base values return.
    EXPECT_EQ(r.runs[2], (RichRun{"105", 20, kAmber}));
    EXPECT_EQ(r.runs[3], (RichRun{" left", 30, kWhite}));
    EXPECT_EQ(r.PlainText(), "76%\n13/105 left");
}

TEST(TextRichText, EveryTagSpelling) {
    RichText r = ParseRichText(
        "<color=\"#FFB200\"><size=16>a</size></color><color=red>b</color><size=8>c</size>", 10,
        kWhite);
    ASSERT_FALSE(r.malformed);
    ASSERT_EQ(r.runs.size(), 3u);
    EXPECT_EQ(r.runs[0], (RichRun{"a", 16, kAmber}));
    EXPECT_EQ(r.runs[1], (RichRun{"b", 10, Color::Red()}));
    EXPECT_EQ(r.runs[2], (RichRun{"c", 8, kWhite}));
    // Tags the subset does not know are text.
    EXPECT_EQ(StripRichText("<b>bold</b> <size=5>x</size>"), "<b>bold</b> x");
}

TEST(TextRichText, MalformedTextIsShownAsWritten) {
    const char* cases[] = {
        "<size=20>never closed",
        "closed </color> without opening",
        "<color=#12>bad hex</color>",
        "<color=notacolour>x</color>",
        "<size=big>x</size>",
        "<size=-3>x</size>",
        "<size=20>crossed<color=red></size></color></color>",
    };
    for (const char* text : cases) {
        RichText r = ParseRichText(text, 12, kWhite);
        EXPECT_TRUE(r.malformed) << text;
        ASSERT_EQ(r.runs.size(), 1u) << text;
        // One bad tag turns off all markup: the whole input comes back as one run, tags included.
        EXPECT_EQ(r.runs[0].text, text);
        EXPECT_EQ(r.runs[0].size, 12);
    }
    // A lone angle bracket does not count as a broken tag.
    EXPECT_FALSE(ParseRichText("a < b and c > d", 12, kWhite).malformed);
}
