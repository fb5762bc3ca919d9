// The real player in the yard, driven only by injected input (mouse, keys, gamepad) the way a
// person plays: every firing kind shoots a zombie dead; then one run walks, aims, fires, reloads,
// swaps, kicks and is bitten until the character dies and falls as a ragdoll.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/anim/animator.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/rect_transform.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "player/player_controls.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"
#include "tools/tool.h"
#include "weapons/bullet_fire.h"
#include "weapons/bullet_shell.h"
#include "weapons/magazine.h"
#include "weapons/melee_weapon.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

class YardFight : public deadlanes::testing::FreshDataFolder {
  protected:
    std::unique_ptr<World> world;
    bool held_ = false;

    void Open(const std::string& primary, const std::string& secondary = "",
              const std::string& melee = "FruitKnife", bool draw = false, int width = 1280,
              int height = 720) {
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        ASSERT_TRUE(deadlanes::testing::LoadGameLayers(errors));
        Input::Reset();
        Random::Seed(11);
        CampaignModel& c = DO::Campaign();
        c.primaryWeapon = primary;
        c.secondaryWeapon = secondary;
        c.meleeWeapon = melee;
        c.playerStrength = 4;
        EngineOptions o;
        o.render = draw ? RenderBackend::Offscreen : RenderBackend::None;
        o.width = width;
        o.height = height;
        o.contentFolder = kContentFolder;
        world = deadlanes::testing::MakeHeadlessWorld(o);
        ASSERT_TRUE(world->LoadSceneNow("PlayerYard"));
        Frames(3);
        ASSERT_NE(Player::Instance(), nullptr);
        held_ = false;
    }
    void TearDown() override {
        world.reset();
        Input::Reset();
        CameraShake::Reset();
        Layers::Reset();
        FreshDataFolder::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    Player& P() { return *Player::Instance(); }
    // A zombie on the player's lane, `ahead` units to the right.
    Zombie* Spawn(float ahead, const std::string& kind = "ZombieWalking") {
        int lane = P().groundLayer - Ground::groundTotal - 15;  // Ground1 is layer 16
        GameObject* ground = Ground::groundColliders->at(static_cast<size_t>(lane - 1)).get();
        GameObject* copy = world->Instantiate(
            world->content().LoadTemplate("Zombies/" + kind),
            Vec3(P().gameObject()->position().x + ahead, ground->position().y, 0), 0);
        auto* z = copy ? copy->GetComponent<Zombie>() : nullptr;
        EXPECT_TRUE(z && z->body) << kind;
        if (!z || !z->body) return nullptr;
        z->player = &P();
        z->body->SetColliderLayer(ground->layer());
        return z;
    }
    // The mouse over a world point, as a person would move it.
    void MouseAt(Vec3 worldPoint) {
        Vec3 s = Camera::main()->WorldToScreenPoint(worldPoint);
        Input::InjectMouseMove(Vec2(s.x, s.y));
    }
    void Press(bool down) {
        if (down == held_) return;
        held_ = down;
        Input::InjectMouseButton(0, down);
    }
    void Tap(GamepadButton b) {
        Input::InjectGamepadButton(b, true);
        Frames(1);
        Input::InjectGamepadButton(b, false);
        Frames(1);
    }
    // Aims at the zombie's chest and works the trigger until it dies: held for `hold` seconds,
    // then let go for `rest` (0 rest: held throughout). False after `limit` seconds.
    static bool Dead(const Ref<Body>& body) { return !body || body->isDead; }
    bool ShootDead(Zombie* zombie, float hold, float rest, float limit) {
        if (!zombie) return false;
        Ref<Body> body = zombie->body;  // a dead body turns into scenery and loses the component
        Ref<GameObject> chest = body->chest;
        for (int frame = 0; frame < static_cast<int>(limit * 60); ++frame) {
            if (Dead(body)) {
                Press(false);
                Frames(1);
                return true;
            }
            if (chest) MouseAt(chest->position());
            float t = static_cast<float>(frame) / 60;
            float cycle = hold + rest;
            Press(rest <= 0 || std::fmod(t, cycle) < hold);
            Frames(1);
        }
        Press(false);
        return false;
    }
};

TEST_F(YardFight, EveryFiringKindShootsAZombieDead) {
    struct Case {
        const char* weapon;
        const char* kind;
        float hold, rest;
    } cases[] = {
        {"M686", "manual cocking", 0.05f, 0.35f},
        {"Rifle2", "self-loading", 0.05f, 0.2f},
        {"MAC11", "automatic", 1, 0},
        {"SuperShorty", "fan of five rays, pump", 0.05f, 0.8f},
        {"BrowningCitori", "fan of six rays", 0.05f, 0.4f},
        {"Minigun", "warm-up and loop", 4, 0},
        {"LaserGun", "laser muzzle", 4, 0},
        {"Flamethrower", "particle muzzle", 4, 0},
        {"Railgun", "charge", 1.6f, 0.2f},
        {"Bow", "bow", 0.05f, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + ": " + c.kind);
        DO::Reset();
        Open(c.weapon);
        Weapon* gun = P().weapon.get();
        ASSERT_NE(gun, nullptr);
        ASSERT_EQ(gun->gameObject()->name(), c.weapon);
        Frames(30);  // the gun settles in the hands
        Zombie* z = Spawn(4.5f);
        Frames(2);
        int ammo = gun->ammo;
        Ref<Body> body = z ? z->body : Ref<Body>();
        EXPECT_TRUE(ShootDead(z, c.hold, c.rest, 10))
            << "health left " << (body ? body->health : 0);
        EXPECT_TRUE(gun->ammo != ammo || gun->onReload) << "shots were spent";
        world.reset();
    }
}

TEST_F(YardFight, WalksAimsReloadsSwapsKicksAndIsBittenToDeath) {
    Open("MAC11", "Rifle2", "BaseballBat");
    Player& p = P();
    Weapon* mac = p.weapon.get();
    ASSERT_NE(mac, nullptr);

    // Walk right with the keyboard, then back left.
    float x0 = p.gameObject()->position().x;
    Input::InjectKeyDown(Key::D);
    Frames(30);
    Input::InjectKeyUp(Key::D);
    Frames(1);
    EXPECT_GT(p.gameObject()->position().x, x0 + 0.5f);
    EXPECT_EQ(p.body->animator->GetFloat("xInput"), 0);

    // Empty the magazine into a zombie; letting go of the trigger on an empty gun reloads.
    Zombie* first = Spawn(5);
    Frames(2);
    EXPECT_TRUE(ShootDead(first, 1, 0, 6));
    MouseAt(p.gameObject()->position() + Vec3(6, 1.2f, 0));
    Press(true);
    for (int i = 0; i < 180 && mac->ammo > 0; ++i) Frames(1);
    EXPECT_EQ(mac->ammo, 0);
    Press(false);
    Frames(2);
    EXPECT_TRUE(mac->onReload) << "an empty gun reloads when the trigger is let go";
    for (int i = 0; i < 300 && mac->onReload; ++i) Frames(1);
    EXPECT_FALSE(mac->onReload);
    EXPECT_EQ(mac->ammo, mac->capacity);

    // The gamepad: Y swaps to the rifle, X reloads it, B takes the bat.
    Input::InjectGamepadConnected(true);
    Tap(GamepadButton::Y);
    EXPECT_EQ(p.weapon.get(), p.secondaryWeapon.get());
    Weapon* rifle = p.weapon.get();
    ASSERT_NE(rifle, nullptr);
    Press(true);  // one shot
    Frames(2);
    Press(false);
    Frames(30);
    EXPECT_LT(rifle->ammo, rifle->capacity);
    Tap(GamepadButton::X);
    EXPECT_TRUE(rifle->onReload);
    for (int i = 0; i < 300 && rifle->onReload; ++i) Frames(1);
    Tap(GamepadButton::B);
    ASSERT_NE(p.meleeWeapon.get(), nullptr);
    EXPECT_EQ(p.meleeWeapon->gameObject()->name(), "BaseballBat");
    EXPECT_EQ(p.weapon.get(), nullptr);

    // A zombie walks up; the kick (gamepad A) knocks it back.
    Ref<Zombie> second = Spawn(1.2f);
    ASSERT_TRUE(second);
    for (int i = 0; i < 120 && !second->isTouchPlayer; ++i) Frames(1);
    float zx = second->gameObject()->position().x;
    Tap(GamepadButton::A);
    Frames(30);
    EXPECT_GE(p.kickCount, 1) << "the kick met the zombie";
    EXPECT_GT(second->gameObject()->position().x, zx) << "and pushed it back";

    // Zombies bite until the character dies and falls.
    DO::Campaign().playerHealth = 40;
    Spawn(0.6f);
    Spawn(0.9f);
    GameObject* chest = p.body->gameObject()->Find("ChestRb");
    float chestY = chest->position().y;
    for (int i = 0; i < 60 * 30 && !p.isDead; ++i) Frames(1);
    ASSERT_TRUE(p.isDead) << "health " << DO::Campaign().playerHealth;
    // It falls, and lies on the street while the zombies gather and celebrate over it: for the
    // last of three seconds the chest stays down by the ground.
    const float street =
        Ground::groundColliders->at(p.groundLayer - Ground::groundTotal - 16)->position().y;
    Frames(120);
    float highest = chest->position().y;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        highest = std::max(highest, chest->position().y);
    }
    EXPECT_LT(highest, chestY - 0.3f) << "the body fell as a ragdoll";
    // (How it lands, flat or over an arm, leaves the chest up to half a unit above the street.)
    EXPECT_LT(highest, street + 0.5f) << "and lies on the street";
    EXPECT_FALSE(chest->GetComponent<Rigidbody>()->IsKinematic());
}

// The picture of a burst: the gun aimed at the zombie, a muzzle flash and cases in the air. The
// PNG goes into the test's own data folder, which is removed afterwards.
TEST_F(YardFight, ABurstShowsMuzzleFireAndShellsInTheAir) {
    Open("MAC11", "", "FruitKnife", true);
    Frames(30);
    Zombie* z = Spawn(4);
    Frames(2);
    Ref<GameObject> chest = z->body->chest;
    std::string png = (std::filesystem::path(dir_) / "burst.png").string();
    bool shot = false;
    for (int i = 0; i < 90 && !shot; ++i) {
        if (chest) MouseAt(chest->position());
        Press(true);
        Frames(1);
        int flashes = 0, flying = 0;
        for (BulletFire* f : world->FindObjectsOfType<BulletFire>())
            if (!f->laser && !f->ps && f->gameObject()->name().find("(Clone)") != std::string::npos)
                ++flashes;
        for (BulletShell* s : world->FindObjectsOfType<BulletShell>())
            if (s->gameObject()->name().find("(Clone)") != std::string::npos && !s->onGround)
                ++flying;
        if (i > 10 && flashes > 0 && flying >= 3) {
            ASSERT_TRUE(RenderSystem::Current()->SaveScreenshot(png));
            shot = true;
        }
    }
    Press(false);
    EXPECT_TRUE(shot) << "a frame with a flash and three cases in the air";
    EXPECT_TRUE(std::filesystem::exists(png)) << png;
    float aim = P().body->gunPivot->rotation();
    EXPECT_LT(std::fabs(std::remainder(aim, 360.0f)), 30) << "aimed level at the chest";
}

// Touch play on a phone-shaped screen: a finger shows the on-screen controls, a key hides them.
TEST_F(YardFight, TheTouchControlsComeWithAFingerAndGoWithTheKeys) {
    Open("M686", "SuperShorty", "FruitKnife", true, 1200, 540);  // a 20:9 phone, half size
    auto* controls = world->FindObjectOfType<PlayerControls>(true);
    ASSERT_NE(controls, nullptr);
    GameObject* touch = controls->touchControls.get();
    ASSERT_NE(touch, nullptr);
    EXPECT_FALSE(touch->activeInHierarchy()) << "hidden until a finger is seen";
    Input::InjectTouch(1, Vec2(900, 350), TouchPhase::Began);
    Frames(1);
    Input::InjectTouch(1, Vec2(900, 350), TouchPhase::Ended);
    Frames(2);
    EXPECT_TRUE(touch->activeInHierarchy());

    // Every button lies on the screen, the stick on the left half and the rest on the right.
    for (const char* name : {"Joystick", "AttackButton", "KickButton", "SwapButton",
                             "MeleeSwapButton", "ReloadButton"}) {
        SCOPED_TRACE(name);
        auto* rect = touch->Find(name)->GetComponent<ui::RectTransform>();
        ui::Rect r = rect->screenRect();
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 1200);
        EXPECT_LE(r.y + r.height, 540);
        EXPECT_GE(r.width, 0.12f * 540) << "big enough for a thumb: an eighth of the height";
        EXPECT_EQ(r.center().x < 600, std::string(name) == "Joystick");
    }
    // The kick button kicks.
    Vec2 kick = touch->Find("KickButton")->GetComponent<ui::RectTransform>()->screenRect().center();
    Input::InjectTouch(2, kick, TouchPhase::Began);
    Frames(1);
    Input::InjectTouch(2, kick, TouchPhase::Ended);
    Frames(1);
    EXPECT_EQ(P().body->animator->GetCurrentStateName(), "PlayerKick");
    std::string png = (std::filesystem::path(dir_) / "touch.png").string();
    EXPECT_TRUE(RenderSystem::Current()->SaveScreenshot(png));

    Input::InjectKeyDown(Key::D);
    Frames(1);
    Input::InjectKeyUp(Key::D);
    Frames(1);
    EXPECT_FALSE(touch->activeInHierarchy()) << "keys hide the touch controls";
}

// The digit shortcut on the playground's item bar: only a thrown item is thrown, and never while
// the gun reloads, beyond the bar's end, or while a throw is running.
TEST_F(YardFight, TheItemShortcutThrowsOnlyThrownItems) {
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    ASSERT_TRUE(deadlanes::testing::LoadGameLayers(errors));
    world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    ASSERT_TRUE(world->LoadSceneNow("PlaygroundGame"));
    Frames(5);
    CampaignGame* game = CampaignGame::Instance();
    ASSERT_NE(game, nullptr);
    GameObject* bar = game->itemListView.get();
    ASSERT_NE(bar, nullptr);
    int thrown = -1, placed = -1;
    for (size_t i = 0; i < bar->childCount(); ++i) {
        const std::string& name = bar->child(i)->name();
        Item* item =
            CampaignGame::itemCache.contains(name) ? CampaignGame::itemCache.Find(name) : nullptr;
        if (!item || !item->template_) continue;
        Tool* tool = item->template_->GetComponent<Tool>();
        if (!tool) continue;
        if (tool->thrownObject.handle().IsNull()) {
            if (placed < 0) placed = static_cast<int>(i);
        } else if (thrown < 0) {
            thrown = static_cast<int>(i);
        }
    }
    ASSERT_GE(thrown, 0) << "the playground's bar has a thrown item";
    Player& p = P();

    p.ThrownItem(static_cast<int>(bar->childCount()));  // past the end
    EXPECT_FALSE(p.isPlacingItem);
    if (placed >= 0) {
        p.ThrownItem(placed);
        EXPECT_FALSE(p.isPlacingItem) << "placed tools are not on the keys";
    }
    if (Weapon* gun = p.weapon.get()) {
        gun->onReload = true;
        p.ThrownItem(thrown);
        EXPECT_FALSE(p.isPlacingItem) << "not while reloading";
        gun->onReload = false;
    }
    p.ThrownItem(thrown);
    EXPECT_TRUE(p.isPlacingItem);
    EXPECT_TRUE(p.placingTool);
    Tool* first = p.placingTool.get();
    p.ThrownItem(thrown);
    EXPECT_EQ(p.placingTool.get(), first) << "one throw at a time";
    for (int i = 0; i < 120 && p.isPlacingItem; ++i) Frames(1);
    EXPECT_FALSE(p.isPlacingItem) << "the throw animation ends the throw";
}

// Walking back while the hand fetches the magazine takes the player over the copy that just
// dropped out. The magazine on the belt brushes it and must stay there: the hand fetches it, the
// reload ends well before its forced finish, and the next reload finds it again.
TEST_F(YardFight, AReloadWhileWalkingBackEndsWithAFullGun) {
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    ASSERT_TRUE(deadlanes::testing::LoadGameLayers(errors));
    world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
    ASSERT_TRUE(world->LoadSceneNow("PlaygroundGame"));
    Frames(35);
    Weapon* gun = P().weapon.get();
    ASSERT_NE(gun, nullptr);
    Input::InjectMouseMove(Vec2(1279, 390));
    Frames(10);
    Press(true);
    Frames(40);
    Press(false);
    Frames(1);
    ASSERT_LT(gun->ammo, gun->capacity);
    Input::InjectKeyDown(Key::R);
    Frames(1);
    Input::InjectKeyUp(Key::R);
    ASSERT_TRUE(gun->onReload);
    Input::InjectKeyDown(Key::A);
    int frames = 0;
    for (; frames < 60 * 6 && gun->onReload; ++frames) Frames(1);
    Input::InjectKeyUp(Key::A);
    EXPECT_LT(frames, 60 * 2) << "the hand brought the magazine";
    EXPECT_EQ(gun->ammo, gun->capacity);
    ASSERT_NE(gun->magazine.get(), nullptr);
    EXPECT_EQ(gun->magazine->gameObject()->parent(), gun->magazinePos.get()) << "seated";
    Frames(60 * 5);
    EXPECT_FALSE(gun->onReload) << "a full gun does not reload again by itself";

    Press(true);
    Frames(20);
    Press(false);
    Frames(1);
    gun->Reload();
    for (frames = 0; frames < 60 * 6 && gun->onReload; ++frames) Frames(1);
    EXPECT_LT(frames, 60 * 2) << "the next reload fetches the same magazine";
    EXPECT_EQ(gun->ammo, gun->capacity);
}

// Held long enough, A and D walk to the ends of the street and no further, neither into the empty
// sky before its start nor past its far end; the other key walks back.
TEST_F(YardFight, WalkingStopsAtBothEndsOfTheStreet) {
    Open("MAC11");
    Player& p = P();
    EXPECT_LT(p.MinMoveX, p.gameObject()->position().x);
    struct Case {
        Key key, back;
        float end;
    } cases[] = {{Key::A, Key::D, p.MinMoveX}, {Key::D, Key::A, p.MaxMoveX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        Input::InjectKeyDown(c.key);
        Frames(60 * 30);
        Input::InjectKeyUp(c.key);
        Frames(1);
        float x = p.gameObject()->position().x;
        EXPECT_NEAR(x, c.end, 0.2f) << "stopped at the end";
        Input::InjectKeyDown(c.back);
        Frames(30);
        Input::InjectKeyUp(c.back);
        Frames(1);
        EXPECT_GT(std::fabs(p.gameObject()->position().x - x), 0.5f) << "and walks back";
    }
}

}  // namespace
