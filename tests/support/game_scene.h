#pragma once
// A fixture for the two game scenes (the campaign and the playground): a fresh data folder, the
// game's content and layers, and a headless world that opens the real scene file; zombies can be
// set walking on the player's lane or one nearer the camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "data/do.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera_shake.h"
#include "engine/text/localization.h"
#include "frontend/input_hint.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"

namespace deadlanes::testing {

class GameScene : public FreshDataFolder {
  protected:
    std::unique_ptr<engine::World> world;

    void SetUp() override {
        FreshDataFolder::SetUp();
        std::vector<std::string> errors = LoadGameAssets();
        ASSERT_TRUE(LoadGameLayers(errors));
        for (auto& e : errors) ADD_FAILURE() << e;
        engine::Localization::SetLanguage("en");
        engine::Input::Reset();
        ActiveInput::Reset();
        engine::Random::Seed(3);
    }
    void TearDown() override {
        world.reset();
        engine::Input::Reset();
        ActiveInput::Reset();
        engine::CameraShake::Reset();
        engine::Localization::SetLanguage("en");
        engine::Layers::Reset();
        FreshDataFolder::TearDown();
    }
    // The campaign's day, not its opening story, unless a test asks for the story.
    bool openingStory = false;

    void Open(const std::string& scene, const std::string& language = "en") {
        if (!openingStory) DO::Campaign().storyDone = 1;
        engine::EngineOptions o;
        o.contentFolder = kContentFolder;
        o.language = language;
        world = MakeHeadlessWorld(o);
        ASSERT_TRUE(world->LoadSceneNow(scene));
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    // A walker on the lane `lanesNearer` lanes nearer the camera than the player's, at dx.
    Zombie* Walker(float dx, int lanesNearer = 0) {
        Player* player = Player::Instance();
        int lane = player->groundLayer - Ground::groundTotal - 15 + lanesNearer;  // Ground1: 16
        engine::GameObject* ground =
            Ground::groundColliders->at(static_cast<size_t>(lane - 1)).get();
        engine::GameObject* copy = world->Instantiate(
            world->content().LoadTemplate("Zombies/ZombieWalking"),
            engine::Vec3(player->gameObject()->position().x + dx, ground->position().y, 0), 0);
        auto* zombie = copy->GetComponent<Zombie>();
        zombie->player = player;
        zombie->body->SetColliderLayer(ground->layer());
        return zombie;
    }
};

}  // namespace deadlanes::testing
