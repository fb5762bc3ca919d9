#pragma once
// The bare street the zombie benchmarks start from, with the shipped content: its assets (loaded
// once), the layers, the given seed, and a headless world with the street loaded.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/core/asset.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/prefs.h"
#include "engine/render/sprite.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/game_content.h"
#include "support/headless_world.h"

// A fresh data folder (removed afterwards) with the records reset and the shipped content's
// assets and layers loaded, for one run.
struct BenchFolder {
    std::string dir;
    BenchFolder() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        engine::SetDataFolderOverride(dir);
        engine::Prefs::Reload();
        deadlanes::SaveLoad::Reset();
        deadlanes::DO::Reset();
        std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
        deadlanes::testing::LoadGameLayers(errors);
    }
    ~BenchFolder() {
        engine::SetDataFolderOverride("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

// The lanes' ground heights, lane 1 (the farthest) first; a tool stands 0.1 above its lane.
inline float BenchLaneY(int lane) {
    return -0.882f - 0.276f * static_cast<float>(lane - 1);
}

inline std::unique_ptr<engine::World> OpenBenchStreet(uint64_t seed) {
    using namespace engine;
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    deadlanes::testing::LoadGameLayers(errors);
    Random::Seed(seed);
    auto world = deadlanes::testing::MakeHeadlessWorld(deadlanes::testing::kContentFolder);
    deadlanes::testing::LoadStreet(*world);
    return world;
}

// A playground game controller (switched off) and a stand-in character at `x` on lane 4 for the
// zombies to walk to: kinematic feet and a switched-off Player.
inline deadlanes::Player* AddBenchPlayground(engine::World& world, float x) {
    using namespace engine;
    auto* game = world.CreateObject("Game")->AddComponent<deadlanes::CampaignGame>();
    game->SetEnabled(false);
    game->isPlayground = true;
    GameObject* p = world.CreateObject("Player");
    p->SetTag("Player");
    p->SetPosition(Vec3(x, deadlanes::Ground::groundColliders[3]->position().y, 0));
    auto* feet = p->AddComponent<Rigidbody>();
    feet->SetBodyType(BodyType::Kinematic);
    auto* box = p->AddComponent<BoxCollider>();
    box->size = {0.5f, 0.1f};
    box->offset = {0, 0.05f};
    auto* player = p->AddComponent<deadlanes::Player>();
    player->SetEnabled(false);
    game->player = player;
    return player;
}

inline const char* const kBenchZombieKinds[] = {"ZombieWalking", "ZombieRunner", "ZombieBrute",
                                                "ZombieVomiter", "ZombieRider",  "ZombieDog"};

// Zombie i of every kind in turn, on lane i % 8 + 1, eight to a row from x0, walking to `player`
// and never vomiting (no schedule that would end a run).
inline deadlanes::Zombie* SpawnBenchZombie(engine::World& world, deadlanes::Player* player, int i,
                                           float x0, float spacing) {
    using namespace engine;
    GameObject* prefab =
        world.content().LoadTemplate(std::string("Zombies/") + kBenchZombieKinds[i % 6]);
    GameObject* lane = deadlanes::Ground::groundColliders[static_cast<size_t>(i % 8)].get();
    float x = x0 + spacing * static_cast<float>(i / 8);
    GameObject* copy = Instantiate(prefab, Vec3(x, lane->position().y, 0), 0);
    auto* z = copy->GetComponent<deadlanes::Zombie>();
    z->player = player;
    z->vomitChance = 0;
    z->body->SetColliderLayer(lane->layer());
    return z;
}
