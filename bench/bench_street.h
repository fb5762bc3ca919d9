#pragma once
// The bare street the zombie benchmarks start from, with the shipped content: its assets (loaded
// once), the layers, the given seed, and a headless world with the street loaded.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/render/sprite.h"
#include "support/headless_world.h"

inline std::unique_ptr<engine::World> OpenBenchStreet(const std::string& content, uint64_t seed) {
    using namespace engine;
    if (!Sprite::Find("ZombieHeadA")) {
        std::vector<std::string> errors;
        Assets::LoadAll(content, errors);
    }
    std::vector<std::string> errors;
    Layers::Load(content, errors);
    Random::Seed(seed);
    auto world = deadlanes::testing::MakeHeadlessWorld(content);
    deadlanes::testing::LoadStreet(*world);
    return world;
}
