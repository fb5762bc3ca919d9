/*
 * Checks the engine's matrix, direction, colour and random helpers against small values that can
 * be worked out on paper. The tests are independent apart from the shared random generator, which
 * the range test seeds itself.
 */
#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/random.h"

using namespace engine;

TEST(Math, MirroredMatrixKeepsReflection) {
    Mat2D parent = Mat2D::TRS({2, 0}, 0, {-1, 1});
    // The child's origin (1, 0) is mirrored to -1 and then moved by 2, giving x = 1. The mirror
    // also turns the determinant negative and the 30 degree x axis to -cos 30.
    Mat2D child = parent * Mat2D::TRS({1, 0}, 30, {1, 1});
    EXPECT_NEAR(child.Translation().x, 1.0f, 1e-5f);
    EXPECT_LT(child.Determinant(), 0.0f);
    Vec2 right = child.XAxis().Normalized();
    EXPECT_NEAR(right.x, -std::cos(30 * kDeg2Rad), 1e-5f);
    Mat2D roundTrip = child * child.Inverse();
    EXPECT_NEAR(roundTrip.a, 1, 1e-5f);
    EXPECT_NEAR(roundTrip.tx, 0, 1e-5f);
}

TEST(Math, SlerpTurnsDirectionAndBlendsLength) {
    // Lengths 1 and 2 blend to 1.5 while the direction turns half of 90 degrees.
    Vec3 r = Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
    EXPECT_NEAR(r.Length(), 1.5f, 1e-4f);
    EXPECT_NEAR(std::atan2(r.y, r.x) * kRad2Deg, 45.0f, 1e-3f);
    EXPECT_EQ(Slerp({1, 0, 0}, {3, 0, 0}, 5.0f), Vec3(3, 0, 0));  // factor clamped
}

TEST(Math, ParseColor) {
    Color c;
    ASSERT_TRUE(ParseColor("#AAA", c));
    // A short digit is doubled, so A becomes AA, which is 170.
    EXPECT_NEAR(c.r, 170 / 255.0f, 1e-6f);
    ASSERT_TRUE(ParseColor("#ff000080", c));
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6f);
    ASSERT_TRUE(ParseColor("Red", c));
    EXPECT_EQ(c, Color::Red());
    EXPECT_FALSE(ParseColor("#12", c));
    EXPECT_FALSE(ParseColor("notacolour", c));
}

TEST(RandomTest, RangesAndSeeding) {
    Random::Seed(7);
    float first = Random::Value();
    Random::Seed(7);
    EXPECT_EQ(first, Random::Value());
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        // The integer form excludes its upper end; the float form may return it.
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        float f = Random::Range(2.0f, 3.0f);
        ASSERT_GE(f, 2.0f);
        ASSERT_LE(f, 3.0f);
        sawLow |= v == 0;
    }
    EXPECT_TRUE(sawLow);
    // An empty range gives back its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
    for (int i = 0; i < 200; ++i) {
        int wide = Random::Range(-2000000000, 2000000000);  // the span is beyond int
        ASSERT_GE(wide, -2000000000);
        ASSERT_LT(wide, 2000000000);
    }
}

TEST(RandomTest, RoundHalfToEven) {
    struct Case {
        double in;
        int out;
    };
    for (Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {2.4, 2}, {2.6, 3}, {-1.5, -2}})
        EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
}
