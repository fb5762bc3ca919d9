#pragma once
// A bare headless world with the game's assets, layers and templates but no scene, for tests that
// set up their own stand-ins: seeded with `seed`, stepped at the fixed 50 per second.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/camera_shake.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"

namespace deadlanes::testing {

class BareGameWorld : public FreshDataFolder {
  protected:
    explicit BareGameWorld(uint64_t seed) : seed_(seed) {}

    std::unique_ptr<engine::World> world;

    void SetUp() override {
        FreshDataFolder::SetUp();
        for (const auto& e : LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadGameLayers(errors));
        engine::Random::Seed(seed_);
        world = MakeHeadlessWorld(kContentFolder);
    }
    void TearDown() override {
        world.reset();
        engine::CameraShake::Reset();
        FreshDataFolder::TearDown();
    }
    void Seconds(float s) {
        int n = static_cast<int>(s * 50 + 0.5f);
        for (int i = 0; i < n; ++i) world->Frame(0.02f);
    }
    // The template at `path`, placed at `at` and switched on.
    engine::GameObject* Spawn(const std::string& path, engine::Vec2 at) {
        engine::GameObject* t = world->content().LoadTemplate(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return nullptr;
        engine::GameObject* o = world->Instantiate(t, engine::Vec3(at.x, at.y, 0), 0);
        o->SetActive(true);
        return o;
    }

  private:
    uint64_t seed_;
};

}  // namespace deadlanes::testing
