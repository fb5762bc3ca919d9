// The last-ditch pistol: how often an empty magazine sets off its stun charge, that each empty
// magazine is judged once, and the real pistol in hand stunning the zombies at the player's feet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/do.h"
#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/engine.h"
#include "hazards/stun_explosion.h"
#include "support/bare_game_world.h"
#include "support/game_scene.h"
#include "weapons/m1911cm.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class LastDitchPistol : public deadlanes::testing::BareGameWorld {
  protected:
    LastDitchPistol() : BareGameWorld(29) {}
};

using LastDitchPistolInHand = deadlanes::testing::GameScene;

}  // namespace

// The chance by health, and what it gives over many magazines: each one is judged once however
// long it stays empty, and a deploy comes 0.2 s after the magazine ran dry.
TEST_F(LastDitchPistol, AnEmptyMagazineDeploysByTheHealthChanceOncePerMagazine) {
    GameObject* gun = Spawn("Items/M1911CM", Vec2(0, 0));
    ASSERT_NE(gun, nullptr);
    auto* addOn = gun->GetComponent<M1911CM>();
    auto* weapon = gun->GetComponent<Weapon>();
    ASSERT_TRUE(addOn && weapon);
    GameObject* marker = world->CreateObject("Marker");
    marker->SetActive(false);
    marker->SetTag("Marker");
    addOn->deployObject = marker;
    auto deployed = [&] {
        return static_cast<int>(world->FindGameObjectsWithTag("Marker").size());
    };

    const struct {
        float health, chance;
    } cases[] = {{40, 1}, {75, 0.75f}, {100, 0.5f}, {150, 0.5f}};
    const int magazines = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        EXPECT_FLOAT_EQ(M1911CM::DeployChance(c.health), c.chance);
        DO::Campaign().playerHealth = c.health;
        const int before = deployed();
        for (int i = 0; i < magazines; ++i) {
            weapon->ammo = 0;
            Seconds(0.5f);  // an empty magazine that stays empty a while
            weapon->ammo = weapon->capacity;
            Seconds(0.04f);
        }
        const float share = static_cast<float>(deployed() - before) / magazines;
        if (c.chance == 1)
            EXPECT_EQ(deployed() - before, magazines) << "every magazine, and only once each";
        else
            EXPECT_NEAR(share, c.chance, 0.06f);
    }

    DO::Campaign().playerHealth = 40;
    const int before = deployed();
    weapon->ammo = 0;
    Seconds(0.16f);
    EXPECT_EQ(deployed(), before) << "not before 0.2 s";
    Seconds(0.1f);
    EXPECT_EQ(deployed(), before + 1);
}

// The catalogue's pistol, carried as the primary weapon: emptied at health 40 it stuns a zombie
// beside the player, and reloads its eight rounds like any gun.
TEST_F(LastDitchPistolInHand, TheRealPistolStunsTheZombiesAtThePlayersFeetAndReloads) {
    DO::Reset();
    CampaignModel& c = DO::Campaign();
    c.primaryWeapon = "M1911CM";
    c.playerHealth = 40;
    Open("CampaignGame");
    Player* player = Player::Instance();
    ASSERT_NE(player, nullptr);
    Weapon* gun = player->weapon.get();
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->CatalogueName(), "M1911CM");
    EXPECT_EQ(gun->ammo, 8);
    Zombie* near = Walker(1.2f);
    Zombie* far = Walker(6);
    Frames(10);

    gun->ammo = 0;
    Frames(16);  // 0.27 s
    GameObject* blast = world->Find("StunBlast(Clone)");
    ASSERT_NE(blast, nullptr) << "health 40 always deploys";
    EXPECT_NEAR(blast->position().x, player->gameObject()->position().x, 0.05f) << "at his feet";
    EXPECT_NEAR(blast->position().y, player->gameObject()->position().y, 0.05f);
    EXPECT_GT(near->flummoxUntil, Time::time() + 1) << "the zombie beside him is stunned";
    EXPECT_LT(far->flummoxUntil, Time::time()) << "one 6 units off is not";

    player->ReloadWeapon();
    for (int i = 0; i < 60 * 4 && gun->ammo == 0; ++i) Frames(1);
    EXPECT_EQ(gun->ammo, 8) << "the reload animation runs to its end";
    Frames(120);
    EXPECT_EQ(world->Find("StunBlast(Clone)"), nullptr) << "the spent blast is gone";
}

// With DEADLANES_SHOT_DIR set: the stun blast at the player's feet among three zombies.
TEST_F(LastDitchPistolInHand, TheStunBlastPicture) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the picture";
    DO::Reset();
    DO::Campaign().primaryWeapon = "M1911CM";
    DO::Campaign().playerHealth = 40;
    EngineOptions o;
    o.contentFolder = deadlanes::testing::kContentFolder;
    o.render = RenderBackend::Offscreen;
    world = deadlanes::testing::MakeHeadlessWorld(o);
    Screen::SetSize(o.width, o.height);
    ASSERT_TRUE(world->LoadSceneNow("CampaignGame"));
    Frames(3);
    for (float dx : {1.0f, 1.8f, 2.4f}) Walker(dx);
    Frames(20);
    Player::Instance()->weapon->ammo = 0;
    Frames(12 + 6);
    std::string path = std::string(shotDir) + "/stun-blast.png";
    EXPECT_TRUE(WriteScreenshot(path)) << path;
}
