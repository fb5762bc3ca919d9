#pragma once
// The game's one seeded random generator. Real ranges include both ends;
// whole-number ranges exclude the upper end.
#include <cstdint>

namespace engine {

class Random {
  public:
    static void Seed(uint64_t seed);
    static uint64_t CurrentSeed();
    // Uniform real number in [0, 1], both ends included.
    static float Value();
    // Uniform real number between a and b, both included (either may be the larger).
    static float Range(float a, float b);
    // Uniform whole number in [a, b); returns a when b <= a.
    static int Range(int a, int b);
    static uint64_t Next64();
};

// Rounds to the nearest whole number, halves to the even neighbour.
int RoundHalfToEven(double v);

}  // namespace engine
