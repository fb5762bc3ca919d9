/*
 * Loads assets, layers and the bare street, then links a disabled controller and a disabled player
 * to each other. The street has to load first, because the player and every spawned zombie take
 * their height from its ground colliders. Tests place zombies with Spawn and advance the world
 * with Seconds; TearDown drops the world before resetting the layers and records.
 */
#pragma once
// The street with a campaign player standing on lane 4 (no rig, no weapons) and a controller
// that sends nothing by itself: a fixture for tests of what happens to zombies and their bodies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"

namespace deadlanes::testing {

struct LaneFourStreet : FreshDataFolder {
    std::unique_ptr<engine::World> world;
    CampaignGame* game = nullptr;
    Player* player = nullptr;

    void SetUp() override {
        FreshDataFolder::SetUp();
        for (const auto& e : LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(LoadGameLayers(errors));
        engine::Random::Seed(5);
        DO::Reset();
        world = MakeHeadlessWorld(kContentFolder);
        ASSERT_TRUE(LoadStreet(*world));
        game = world->CreateObject("Game")->AddComponent<CampaignGame>();
        game->SetEnabled(false);
        engine::GameObject* p = world->CreateObject("Player");
        p->SetTag("Player");
        // Index 3 is lane 4, since the colliders count from zero.
        p->SetPosition(engine::Vec3(0, Ground::groundColliders[3]->position().y, 0));
        player = p->AddComponent<Player>();
        player->SetEnabled(false);
        player->campaignGame = game;
        game->player = player;
        // Set after DO::Reset, which would otherwise discard it.
        DO::Campaign().playerHealth = 10000;
    }
    void TearDown() override {
        world.reset();
        engine::Layers::Reset();
        DO::Reset();
        FreshDataFolder::TearDown();
    }
    void Seconds(float s) {
        // Rounds to whole 0.02 s frames: 0.25 s gives 12.5 + 0.5, so 13 frames.
        for (int i = 0; i < static_cast<int>(s * 50 + 0.5f); ++i) world->Frame(0.02f);
    }
    Zombie* Spawn(const std::string& kind, float x) {
        engine::GameObject* lane = Ground::groundColliders[3].get();
        engine::GameObject* copy =
            engine::Instantiate(world->content().LoadTemplate("Zombies/" + kind),
                                engine::Vec3(x, lane->position().y, 0), 0);
        Zombie* z = copy ? copy->GetComponent<Zombie>() : nullptr;
        // EXPECT lets the function go on, so a failed spawn is recorded and the caller gets null.
        EXPECT_TRUE(z && z->body) << kind;
        if (!z || !z->body) return nullptr;
        z->player = player;
        z->body->SetColliderLayer(lane->layer());
        // Stays at x unless the test sets a speed.
        z->speed = 0;
        return z;
    }
};

}  // namespace deadlanes::testing
