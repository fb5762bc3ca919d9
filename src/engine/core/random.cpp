/*
 * Produces the engine's random numbers from one shared four-word state, which each draw advances.
 * Seeding refills that state, so the same seed followed by the same calls repeats the same values.
 */
#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {
// xoshiro256** seeded through splitmix64: fast, and the same stream on every platform.
uint64_t gState[4];
uint64_t gSeed = 0;

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Seeds during static initialisation, since an all-zero state would yield zero for ever.
struct AutoSeed {
    AutoSeed() { Random::Seed(20261223); }
} gAutoSeed;
}  // namespace

void Random::Seed(uint64_t seed) {
    gSeed = seed;
    uint64_t x = seed;
    for (auto& s : gState) s = SplitMix(x);
}

uint64_t Random::CurrentSeed() {
    return gSeed;
}

uint64_t Random::Next64() {
    // The result is taken from the old state, before the words are mixed.
    uint64_t result = Rotl(gState[1] * 5, 7) * 9;
    uint64_t t = gState[1] << 17;
    gState[2] ^= gState[0];
    gState[3] ^= gState[1];
    gState[1] ^= gState[2];
    gState[0] ^= gState[3];
    gState[2] ^= t;
    gState[3] = Rotl(gState[3], 45);
    return result;
}

float Random::Value() {
    // 24 random bits mapped onto [0, 1] with both ends reachable.
    uint32_t bits = static_cast<uint32_t>(Next64() >> 40);
    // The largest 24-bit value, 16777215, divided by itself gives exactly 1.
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float a, float b) {
    return a + (b - a) * Value();
}

int Random::Range(int a, int b) {
    // An empty range consumes no draw.
    if (b <= a) return a;
    // Widening first avoids int overflow, as from -2000000000 to 2000000000.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(
        a + static_cast<int64_t>(Next64() % span));  // spans wider than int stay in range
}

int RoundHalfToEven(double v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace engine
