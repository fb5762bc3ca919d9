// The player in the yard, drawn offscreen, aiming up the street with the machine pistol: the
// muzzle flashes, tracers streak and spent cases fly. The picture is written to the file named by
// DEADLANES_SHOWCASE_PNG when that is set (to look at it), else to a temporary file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "support/armoury.h"
#include "support/headless_world.h"
#include "weapons/bullet_shell.h"

using namespace engine;

namespace deadlanes::testing {
namespace {

struct Showcase : FreshDataFolder {
    std::unique_ptr<World> world;
    void TearDown() override {
        world.reset();
        Input::Reset();
        CameraShake::Reset();
        FreshDataFolder::TearDown();
    }
};

TEST_F(Showcase, ThePlayerAimsAndFiresWithMuzzleFireAndCasesInTheAir) {
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    ASSERT_TRUE(deadlanes::testing::LoadGameLayers(errors));
    Input::Reset();
    Random::Seed(4);
    DO::Campaign().primaryWeapon = "MAC11";
    DO::Campaign().secondaryWeapon = "M686";
    DO::Campaign().meleeWeapon = "BaseballBat";
    EngineOptions o;
    o.render = RenderBackend::Offscreen;
    o.width = 960;
    o.height = 540;
    o.contentFolder = kContentFolder;
    world = deadlanes::testing::MakeHeadlessWorld(o);
    ASSERT_TRUE(world->LoadSceneNow("PlayerYard"));
    for (int i = 0; i < 90; ++i) world->Frame(1 / 60.0f);  // the gun is raised
    Player* p = Player::Instance();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->weapon.get(), nullptr);
    ASSERT_EQ(p->weapon->gameObject()->name(), "MAC11");

    // Aim a little above the horizon ahead of the player and hold the trigger.
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    Vec3 at = p->gameObject()->position();
    Vec3 s = cam->WorldToScreenPoint(Vec3(at.x + 4, at.y + 1.6f, 0));
    Vec2 screen(s.x, s.y);
    p->UpdatePointerPos(screen);
    p->StartAttack();
    int airborne = 0, flashes = 0;
    for (int i = 0; i < 40; ++i) {
        world->Frame(1 / 60.0f);
        airborne = 0;
        flashes = 0;
        for (GameObject* r : world->Roots()) {
            if (auto* shell = r->GetComponent<BulletShell>(); shell && !shell->onGround) ++airborne;
            if (r->name() == "Muzzle(Clone)") ++flashes;
        }
        if (i > 12 && airborne >= 3 && flashes > 0) break;
    }
    EXPECT_GE(airborne, 3) << "cases in the air";
    EXPECT_GT(flashes, 0) << "a flash at the muzzle";
    EXPECT_LT(p->weapon->ammo, p->weapon->capacity);
    const char* wanted = std::getenv("DEADLANES_SHOWCASE_PNG");
    std::string path = wanted ? wanted
                              : (std::filesystem::temp_directory_path() /
                                 ("deadlanes-showcase-" + std::to_string(::getpid()) + ".png"))
                                    .string();
    ASSERT_NE(RenderSystem::Current(), nullptr);
    EXPECT_TRUE(RenderSystem::Current()->SaveScreenshot(path));
    EXPECT_GT(std::filesystem::file_size(path), 10000u);
    if (!wanted) std::filesystem::remove(path);
    p->StopAttack();
}

}  // namespace
}  // namespace deadlanes::testing
