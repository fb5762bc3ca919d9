#pragma once
// A stream for looks only (clothes, the turn of a stain): seeded by the run's seed, a place and
// a salt (which object it is), so a seeded run looks the same every time, and drawing from it
// never moves the game's own rolls (engine::Random), so a change of looks leaves every seeded
// fight as it was.
#include <cstdint>
#include <cstring>

#include "engine/core/random.h"

namespace deadlanes {

class LooksRandom {
  public:
    LooksRandom(float x, float y, uint64_t salt = 0)
        : state_(Mix(Mix(engine::Random::CurrentSeed() ^ 0x6c6f6f6b73ULL ^ salt) ^
                     (uint64_t{Bits(x)} << 32 | Bits(y)))) {}
    // Whole number in [0, count); 0 when count is 0.
    int Index(size_t count) { return count ? static_cast<int>((Next() >> 33) % count) : 0; }
    // Real number in [a, b].
    float Range(float a, float b) {
        return a + (b - a) * static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24);
    }

  private:
    uint64_t state_;
    uint64_t Next() { return state_ = Mix(state_); }
    static uint64_t Mix(uint64_t z) {
        z += 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    static uint32_t Bits(float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    }
};

}  // namespace deadlanes
