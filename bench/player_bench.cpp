// PlayerFrame/N: one whole frame of the yard in which the real player (suit rig, animator, arm
// IK, the hold step) walks and fires the automatic MAC11 into N standing zombies ahead of it
// on its lane and the next ones, driven by injected keys and mouse as a person plays. Health and
// ammunition are topped up so that every iteration is the same busy frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

void BM_PlayerFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    deadlanes::testing::LoadGameLayers(errors);
    Random::Seed(3);
    Input::Reset();
    DO::Reset();
    DO::Campaign().primaryWeapon = "MAC11";
    auto world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    world->LoadSceneNow("PlayerYard");
    for (int i = 0; i < 30; ++i) world->Frame(1 / 60.0f);
    Player* player = Player::Instance();
    Weapon* gun = player ? player->weapon.get() : nullptr;
    if (!gun) {
        state.SkipWithError("no player with a firearm in the yard");
        return;
    }
    GameObject* zombieTemplate = world->content().LoadTemplate("Zombies/ZombieWalking");
    std::vector<Ref<Body>> bodies;
    Vec3 at = player->gameObject()->position();
    for (int i = 0; i < n; ++i) {
        // Columns 0.8 apart over the player's lane and the two beside it.
        size_t lane = static_cast<size_t>(1 + i % 3);
        GameObject* ground = Ground::groundColliders[lane].get();
        GameObject* z = world->Instantiate(
            zombieTemplate,
            Vec3(at.x + 3 + 0.8f * static_cast<float>(i / 3), ground->position().y, 0), 0);
        auto* zombie = z->GetComponent<Zombie>();
        zombie->body->SetColliderLayer(ground->layer());  // no player: they stand still
        bodies.emplace_back(zombie->body);
    }
    Vec3 target = Camera::main()->WorldToScreenPoint(Vec3(at.x + 6, at.y + 1.2f, 0));
    Input::InjectMouseMove(Vec2(target.x, target.y));
    Input::InjectMouseButton(0, true);
    Input::InjectKeyDown(Key::D);
    for (auto _ : state) {
        for (auto& b : bodies)
            if (b) b->health = 1e6f;
        gun->ammo = gun->capacity;
        DO::Campaign().playerHealth = 100;
        player->gameObject()->SetPosition(at);
        world->Frame(1 / 60.0f);
    }
    Input::Reset();
}

}  // namespace

BENCHMARK(BM_PlayerFrame)->Name("PlayerFrame")->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond);
