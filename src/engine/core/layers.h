#pragma once
// The 32 physics layers: their names and which pairs collide, read from content/layers.json.
//   { "names": { "16": "Ground1", ... },
//     "collisions": { "Ground1": ["Body1", "Default"], ... } }
// A layer with a list collides only with the layers listed; a layer without one with all.
// Two layers collide when each allows the other.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Layers {
  public:
    static constexpr int kCount = 32;
    // -1 when the name is unknown.
    static int NameToLayer(const std::string& name);
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, const std::string& name);
    static bool Collides(int a, int b);
    static void SetCollides(int a, int b, bool collide);
    // Bit mask of the layers that collide with layer.
    static uint32_t CollisionMask(int layer);
    static bool Load(const std::string& contentFolder, std::vector<std::string>& errors);
    static void Reset();  // every layer unnamed but "Default" (0), everything collides
    // Increases when the matrix changes (physics refilters then).
    static uint64_t revision();
};

}  // namespace engine
