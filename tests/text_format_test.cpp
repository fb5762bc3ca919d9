// Number formats of the game's texts, as an English culture writes them.
#include <gtest/gtest.h>

#include "engine/text/number_format.h"

using engine::FormatComposite;
using engine::FormatNumber;

TEST(TextNumberFormat, StandardAndCustomFormats) {
    struct Case {
        double value;
        const char* format;
        const char* expected;
    } cases[] = {
        {1234567, "n0", "1,234,567"},
        {1234.56, "n1", "1,234.6"},
        {999.96, "n1", "1,000.0"},
        {0.5, "n0", "1"},   // halves away from zero
        {-0.4, "n0", "0"},  // no minus sign on a zero
        {-1234.5, "n0", "-1,235"},
        {12, "n0", "12"},
        {0, "n2", "0.00"},
        {0.756, "P0", "76%"},
        {1, "P0", "100%"},
        {0.125, "P1", "12.5%"},
        {2.5, "0", "3"},
        {3.49, "0", "3"},
        {12.34, "0.0", "12.3"},
        {16.66, "0.", "17"},
        {0.004, "0.00", "0.00"},
        {0.006, "0.00", "0.01"},
        {1234567, "#,0", "1,234,567"},
        {3.14159, "F2", "3.14"},
        {7, "D3", "007"},
        {0.1 + 0.2, "", "0.30000000000000004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.format), c.expected) << c.value << " " << c.format;
}

TEST(TextNumberFormat, FloatsRoundAsTheyRead) {
    // 0.745f is 0.74500000476837158203125 as a double; as a float it reads 0.745.
    EXPECT_EQ(FormatNumber(0.745f, "P1"), "74.5%");
    EXPECT_EQ(FormatNumber(2.675f, "n2"), "2.68");
    EXPECT_EQ(FormatNumber(105, "n0"), "105");
}

TEST(TextNumberFormat, CompositePatterns) {
    EXPECT_EQ(FormatComposite("{0:0.0} ms ({1:0.} fps)", {16.66, 60.02}), "16.7 ms (60 fps)");
    EXPECT_EQ(FormatComposite("{{0}} {2} {0:n0}", {1500}), "{0} {2} 1,500");
}
