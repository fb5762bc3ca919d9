#pragma once
// The game scene with the real content, for the item bar, placing and throwing: a fresh data
// folder (set the records before Open), a headless world and the scene "CampaignGame" (or
// "PlaygroundGame").
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera_shake.h"
#include "engine/text/localization.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"

namespace deadlanes::testing {

class ItemsScene : public FreshDataFolder {
  protected:
    std::unique_ptr<engine::World> world;
    // The offscreen picture's size and the game's language for the next Open (the world's
    // systems take both when they are installed, so set them before).
    int width = 1280, height = 720;
    std::string language = "en";

    // `prepare` runs before the scene loads (test templates).
    void Open(engine::RenderBackend render = engine::RenderBackend::None,
              const std::function<void(engine::World&)>& prepare = {},
              const std::string& scene = "CampaignGame") {
        using namespace engine;
        for (const auto& e : LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadGameLayers(errors)) << errors.front();
        Input::Reset();
        Random::Seed(11);
        // The campaign's day, not its opening story.
        DO::Campaign().storyDone = 1;
        engine::EngineOptions options;
        options.contentFolder = kContentFolder;
        options.render = render;
        options.width = width;
        options.height = height;
        options.language = language;
        world = deadlanes::testing::MakeHeadlessWorld(options);
        if (prepare) prepare(*world);
        ASSERT_TRUE(world->LoadSceneNow(scene));
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Seconds(0.1f);
        ASSERT_NE(Game(), nullptr);
        ASSERT_NE(Player::Instance(), nullptr);
    }
    void TearDown() override {
        using namespace engine;
        if (world) Time::SetTimeScale(1);
        world.reset();
        if (language != "en") Localization::SetLanguage("en");
        Input::Reset();
        CameraShake::Reset();
        FreshDataFolder::TearDown();
    }
    void Seconds(float s) {
        using namespace engine;
        int n = static_cast<int>(s * 60 + 0.5f);
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    CampaignGame* Game() { return CampaignGame::Instance(); }
    Player* P() { return Player::Instance(); }
    engine::GameObject* Button(const std::string& name) {
        engine::GameObject* bar = Game()->itemListView.get();
        return bar ? bar->Find(name) : nullptr;
    }
};

}  // namespace deadlanes::testing
