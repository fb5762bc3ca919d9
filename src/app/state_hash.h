#pragma once
// A hash of every scene object's name, layer, activity and world transform: two runs with the
// same seed and input must give the same value.
#include <cstdint>

namespace engine {
class World;
}

namespace deadlanes {
uint64_t StateHash(const engine::World& world);
}  // namespace deadlanes
