// The game screen's HUD answering the player, in the real game scenes: the weapon in hand with
// its rounds and reload, a kill's "+$N" and the day's takings counting up, hints that follow the
// input in use, the intro prompt leaving after the first days, the low-health vignette, the
// player's silhouette in a crowd, and the sparks of hits.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/hit_feedback.h"
#include "campaign/kill_feedback.h"
#include "campaign/player_silhouette.h"
#include "campaign/weapon_hud.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/sprite.h"
#include "engine/render/text_drawer.h"
#include "engine/render/text_renderer.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "frontend/input_hint.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "support/armoury.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/game_scene.h"
#include "support/headless_world.h"
#include "tools/swap_pool.h"
#include "weapons/weapon.h"

using namespace deadlanes;
using engine::GameObject;

namespace {

using deadlanes::testing::kContentFolder;

class Hud : public deadlanes::testing::GameScene {
  protected:
    GameObject* Obj(const std::string& path) {
        size_t slash = path.find('/');
        GameObject* root = world->Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        return root->Find(path.substr(slash + 1));
    }
    std::string TextAt(const std::string& path) {
        GameObject* o = Obj(path);
        auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? t->text : "";
    }
    bool Shown(const std::string& path) {
        GameObject* o = Obj(path);
        EXPECT_NE(o, nullptr) << path;
        return o && o->activeInHierarchy();
    }
};

}  // namespace

// The panel follows the weapon in hand: rounds against the magazine, fewer after a shot, a bar
// that fills while reloading and goes once the gun is full; the melee weapon shows no rounds.
TEST_F(Hud, TheWeaponPanelShowsTheRoundsAndTheReload) {
    for (const char* scene : {"CampaignGame", "PlaygroundGame"}) {
        SCOPED_TRACE(scene);
        DO::Reset();
        Open(scene);
        Player* player = Player::Instance();
        ASSERT_NE(player, nullptr);
        Weapon* gun = player->weapon.get();
        ASSERT_NE(gun, nullptr) << "the day starts with a firearm in hand";
        const std::string full =
            std::to_string(gun->capacity) + "/" + std::to_string(gun->capacity);
        EXPECT_EQ(TextAt("HUD/WeaponPanel/Ammo"),
                  std::to_string(gun->ammo) + "/" + std::to_string(gun->capacity));
        auto* icon = Obj("HUD/WeaponPanel/Icon")->GetComponent<engine::ui::Image>();
        EXPECT_EQ(icon->sprite, WeaponHud::IconOf(gun->gameObject()));
        EXPECT_NE(icon->sprite, nullptr);

        gun->ammo = 1;
        Frames(1);
        EXPECT_EQ(TextAt("HUD/WeaponPanel/Ammo"), "1/" + std::to_string(gun->capacity));
        EXPECT_FALSE(Shown("HUD/WeaponPanel/ReloadBar"));
        gun->Reload();
        Frames(1);
        ASSERT_TRUE(Shown("HUD/WeaponPanel/ReloadBar"));
        auto* fill = Obj("HUD/WeaponPanel/ReloadBar/Fill")->GetComponent<engine::ui::Image>();
        float last = fill->fillAmount, most = last;
        for (int i = 0; i < 60 * 6 && gun->onReload; ++i) {
            Frames(1);
            if (!gun->onReload) break;
            EXPECT_GE(fill->fillAmount + 1e-5f, last) << "the bar never runs back";
            last = fill->fillAmount;
            most = std::max(most, last);
        }
        ASSERT_FALSE(gun->onReload) << "the reload ends";
        EXPECT_GT(most, 0.6f) << "the bar got well along before the gun was ready";
        Frames(1);
        EXPECT_FALSE(Shown("HUD/WeaponPanel/ReloadBar"));
        EXPECT_EQ(TextAt("HUD/WeaponPanel/Ammo"), full);

        player->SwapMeleeWeapon();
        Frames(30);
        ASSERT_EQ(player->weapon.get(), nullptr) << "the melee weapon is in hand";
        EXPECT_EQ(TextAt("HUD/WeaponPanel/Ammo"), "") << "a melee weapon has no rounds";
        EXPECT_FALSE(Shown("HUD/WeaponPanel/ReloadBar"));
        world.reset();
    }
}

// A kill shows its pay rising from the zombie, and the takings count up to the day's income
// over a few frames instead of jumping (the record's balance is not touched by either).
TEST_F(Hud, AKillShowsItsPayAndTheTakingsCountUp) {
    DO::Reset();
    Open("CampaignGame");
    auto* popups = Obj("HUD")->GetComponent<KillPopups>();
    ASSERT_NE(popups, nullptr);
    const long long balance = DO::Campaign().balance;
    Zombie* zombie = Walker(3);
    zombie->money = 1436;
    Frames(2);  // the zombie lists itself when it starts
    const int before = CampaignGame::dayIncome;
    const size_t shownBefore = popups->popups().size();
    zombie->body->Die();
    Frames(1);
    EXPECT_EQ(CampaignGame::dayIncome, before + 1436);
    ASSERT_EQ(popups->popups().size(), shownBefore + 1);
    GameObject* popup = popups->popups().back().get();
    EXPECT_EQ(popup->GetComponent<engine::TextRenderer>()->text, "+$1,436");
    EXPECT_NEAR(popup->position().x, zombie->gameObject()->position().x, 1.0f);
    const float startY = popup->position().y;
    Frames(20);
    EXPECT_GT(popup->position().y, startY) << "it rises";
    Frames(90);
    EXPECT_EQ(popups->popups().size(), shownBefore) << "and goes";

    // The takings counted up, through figures in between.
    Open("CampaignGame");
    const int start = CampaignGame::dayIncome;
    CampaignGame::Income(1436);
    Frames(1);
    auto* takings = Obj("HUD/Takings")->GetComponent<DayTakings>();
    ASSERT_NE(takings, nullptr);
    EXPECT_GT(takings->shown(), start);
    EXPECT_LT(takings->shown(), start + 1436) << "counts, does not jump";
    Frames(120);
    EXPECT_EQ(takings->shown(), CampaignGame::dayIncome);
    EXPECT_EQ(TextAt("HUD/Takings/Value"), DayTakings::Text(CampaignGame::dayIncome));
    EXPECT_EQ(DO::Campaign().balance, balance) << "the booking stays with the day's end";
}

// Two kills in one spot at once stack their figures instead of writing one over the other.
TEST_F(Hud, KillsInOneSpotStackTheirPay) {
    DO::Reset();
    Open("CampaignGame");
    auto* popups = Obj("HUD")->GetComponent<KillPopups>();
    Zombie* a = Walker(3);
    Zombie* b = Walker(3);
    Frames(2);
    const size_t before = popups->popups().size();
    a->body->Die();
    b->body->Die();
    Frames(1);
    ASSERT_EQ(popups->popups().size(), before + 2);
    GameObject* first = popups->popups()[before].get();
    GameObject* second = popups->popups()[before + 1].get();
    EXPECT_GE(std::fabs(first->position().y - second->position().y), popups->textSize * 0.9f);
}

// A kill at the right edge of the view shows its figure whole inside the view, not cut off.
TEST_F(Hud, AKillAtTheEdgeOfTheViewShowsItsPayWhole) {
    DO::Reset();
    Open("CampaignGame");
    auto* popups = Obj("HUD")->GetComponent<KillPopups>();
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    const float right = camera->center().x + camera->halfExtents().x;
    Zombie* zombie = Walker(right - Player::Instance()->gameObject()->position().x - 0.05f);
    zombie->money = 1436;
    Frames(2);
    const size_t before = popups->popups().size();
    zombie->body->Die();
    Frames(1);
    ASSERT_EQ(popups->popups().size(), before + 1);
    const float x = popups->popups().back()->position().x;
    const float edge = camera->center().x + camera->halfExtents().x;
    const float half =
        engine::TextDrawer::Measure("+$1,436", 100, true).x / 100 * popups->textSize * 0.5f;
    EXPECT_LE(x + half, edge) << "the figure runs past the view's right edge";
    EXPECT_GT(x + half, edge - 1.0f) << "and stays by the zombie";
}

// The playground pays nothing: no takings on its HUD and no pay rising from its kills.
TEST_F(Hud, ThePlaygroundShowsNoPay) {
    DO::Reset();
    Open("PlaygroundGame");
    EXPECT_FALSE(Shown("HUD/Takings"));
    auto* popups = Obj("HUD")->GetComponent<KillPopups>();
    ASSERT_NE(popups, nullptr);
    Zombie* zombie = Walker(3);
    zombie->money = 5;
    Frames(2);
    zombie->body->Die();
    Frames(1);
    EXPECT_TRUE(popups->popups().empty());
}

// A later day opens with a rest before its first wave: its banner says to get ready (the
// banner's own term, "Wave cleared", once came back as it first showed).
TEST_F(Hud, ALaterDaysFirstRestSaysGetReady) {
    DO::Reset();
    DO::Campaign().day = 3;
    Open("CampaignGame");
    int frames = 0;
    while (!Obj("Game/RestBanner")->activeInHierarchy() && frames++ < 300) Frames(1);
    Frames(2);
    ASSERT_TRUE(Shown("Game/RestBanner"));
    EXPECT_EQ(TextAt("Game/RestBanner"), engine::Localization::Translate("GetReady", "Get ready"));
}

TEST(HudCounting, TakingsStepTowardTheIncomeAndNeverPassIt) {
    struct Case {
        int shown, target;
        float dt;
        int lowest, highest;
    } cases[] = {
        {0, 1000, 1 / 60.0f, 100, 200},    // an eighth of the gap a second: about 13 %
        {998, 1000, 1 / 60.0f, 999, 999},  // at least a dollar a frame
        {0, 5, 10.0f, 5, 5},               // a long frame lands on the figure
        {500, 20, 1 / 60.0f, 20, 20},      // a new day starts from its own figure at once
        {7, 7, 1 / 60.0f, 7, 7},
    };
    for (const Case& c : cases) {
        const int next = DayTakings::Step(c.shown, c.target, c.dt, 8);
        EXPECT_GE(next, c.lowest) << c.shown << " -> " << c.target;
        EXPECT_LE(next, c.highest) << c.shown << " -> " << c.target;
    }
}

// Key names while the keyboard plays, the pad's glyphs (where a pad button does the deed) for a
// gamepad, nothing on touch.
TEST_F(Hud, HintsFollowTheInputInUse) {
    DO::Reset();
    Open("CampaignGame");
    struct Hint {
        const char* plate;
        const char* text;
        const char* key;
        const char* pad;
    } hints[] = {
        {"HUD/DeployButton/Key", "HUD/DeployButton/Key", "Tab", ""},
        {"CheckIntroCanvas/IntroPrompt/Key", "CheckIntroCanvas/IntroPrompt/Key/Text", "F1", ""},
        {"HUD/WeaponPanel/ReloadKey", "HUD/WeaponPanel/ReloadKey/Text", "R", "X"},
    };
    // The item bar's number badges are key hints too (the bar numbers the thrown items only).
    std::vector<GameObject*> badges;
    for (GameObject* button : Obj("HUD/Tools/ItemList")->children())
        if (GameObject* badge = button->Find("HotKey"); badge && badge->activeSelf())
            badges.push_back(badge);
    ASSERT_FALSE(badges.empty()) << "day 1 carries something to throw";
    auto expect = [&](const char* input, auto pick) {
        for (const Hint& h : hints) {
            const std::string want = pick(h);
            EXPECT_EQ(Shown(h.plate), !want.empty()) << input << ": " << h.plate;
            if (!want.empty()) EXPECT_EQ(TextAt(h.text), want) << input << ": " << h.text;
        }
        const bool keys = std::string(pick(hints[0])) == "Tab";
        for (GameObject* badge : badges) EXPECT_EQ(badge->activeSelf(), keys) << input;
    };
    expect("keyboard", [](const Hint& h) { return h.key; });

    engine::Input::InjectGamepadConnected(true);
    engine::Input::InjectGamepadButton(engine::GamepadButton::Y, true);
    Frames(2);
    EXPECT_EQ(ActiveInput::Current(), InputKind::Gamepad);
    expect("gamepad", [](const Hint& h) { return h.pad; });
    auto* reloadPlate = Obj("HUD/WeaponPanel/ReloadKey")->GetComponent<engine::ui::Image>();
    EXPECT_EQ(reloadPlate->sprite, engine::Sprite::Find("HudPadButton")) << "a round pad button";
    engine::Input::InjectGamepadButton(engine::GamepadButton::Y, false);

    engine::Input::InjectTouch(0, {900, 400}, engine::TouchPhase::Began);
    Frames(2);
    EXPECT_EQ(ActiveInput::Current(), InputKind::Touch);
    expect("touch", [](const Hint&) { return ""; });
    engine::Input::InjectTouch(0, {900, 400}, engine::TouchPhase::Ended);
    Frames(2);

    engine::Input::InjectKeyDown(engine::Key::LeftShift);
    Frames(2);
    engine::Input::InjectKeyUp(engine::Key::LeftShift);
    EXPECT_EQ(ActiveInput::Current(), InputKind::Keyboard);
    expect("keyboard again", [](const Hint& h) { return h.key; });
    EXPECT_EQ(reloadPlate->sprite, engine::Sprite::Find("HudKeyCap")) << "a key cap";
}

// "How to play" is for the first days; once the intro was opened it does not come back.
TEST_F(Hud, TheIntroPromptLeavesAfterTheFirstDaysOrOnceOpened) {
    struct Case {
        int day;
        bool opened;
        bool shown;
    } cases[] = {{1, false, true}, {3, false, true}, {4, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + (c.opened ? ", opened" : ""));
        DO::Reset();
        engine::Prefs::DeleteAll();
        DO::Campaign().day = c.day;
        if (c.opened) engine::Prefs::SetInt("IntroShown", 1);
        Open("CampaignGame");
        // A hidden root is not found by its name at all.
        GameObject* prompt = Obj("CheckIntroCanvas/IntroPrompt");
        EXPECT_EQ(prompt && prompt->activeInHierarchy(), c.shown);
        world.reset();
    }
}

TEST(HudHits, TheVignetteDeepensBelowItsShareOfHealth) {
    struct Case {
        float health, max, alpha;
    } cases[] = {{100, 100, 0},   {40, 100, 0},     {20, 100, 0.425f},
                 {0, 100, 0.85f}, {-5, 100, 0.85f}, {50, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(LowHealthVignette::AlphaFor(c.health, c.max, 0.4f, 0.85f), c.alpha, 1e-5f)
            << c.health << "/" << c.max;
}

TEST_F(Hud, TheVignetteShowsAtLowHealthOnly) {
    DO::Reset();
    Open("CampaignGame");
    auto* group = Obj("HUD/Vignette")->GetComponent<engine::ui::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    DO::Campaign().playerHealth = DO::Campaign().playerMaxHealth * 0.1f;
    Frames(1);
    EXPECT_GT(group->alpha, 0.5f);
}

// Zombies of nearer lanes in front of him bring his figure out over the crowd; once they are
// gone it fades again. Zombies behind him (farther lanes) do not.
TEST_F(Hud, ThePlayerShowsThroughTheZombiesThatCoverHim) {
    DO::Reset();
    Open("PlaygroundGame");
    auto* silhouette = Obj("PlayerSilhouette")->GetComponent<PlayerSilhouette>();
    ASSERT_NE(silhouette, nullptr);
    Player* player = Player::Instance();
    for (auto& z : CampaignGame::Instance()->zombies)
        if (z.get()) engine::Destroy(z->gameObject());
    Frames(2);
    EXPECT_FLOAT_EQ(silhouette->alpha(), 0);

    Zombie* behind = Walker(0.1f, -1);
    Frames(2);
    EXPECT_FLOAT_EQ(PlayerSilhouette::Cover(*player), 0) << "a farther lane is drawn behind him";
    engine::Destroy(behind->gameObject());

    Zombie* a = Walker(0.1f, 1);
    Zombie* b = Walker(-0.2f, 2);
    Frames(30);
    EXPECT_GE(PlayerSilhouette::Cover(*player), 0.8f);
    EXPECT_FLOAT_EQ(silhouette->alpha(), 1);
    engine::Destroy(a->gameObject());
    engine::Destroy(b->gameObject());
    Frames(30);
    EXPECT_FLOAT_EQ(silhouette->alpha(), 0);
}

TEST(HudHits, AShotComesDownOnTheStreetWhereItCrossesTheLane) {
    struct Case {
        engine::Vec2 origin, direction;
        float length;
        bool lands;
        float x;
    } cases[] = {
        {{0, 1}, {0.8f, -0.6f}, 15, true, 1.3333f},  // 1.6667 along the ray
        {{0, 1}, {1, 0}, 15, false, 0},              // level: stays above
        {{0, 1}, {0.6f, 0.8f}, 15, false, 0},        // upward
        {{0, 1}, {0.8f, -0.6f}, 1, false, 0},        // too short to get there
        {{0, -0.5f}, {0.8f, -0.6f}, 15, false, 0},   // starts below it
    };
    for (const Case& c : cases) {
        engine::Vec2 at;
        const bool lands = hit_feedback::StreetPoint(c.origin, c.direction, c.length, 0, at);
        EXPECT_EQ(lands, c.lands) << c.direction.x << "," << c.direction.y << " over " << c.length;
        if (lands && c.lands) {
            EXPECT_NEAR(at.x, c.x, 1e-3f);
            EXPECT_FLOAT_EQ(at.y, 0);
        }
    }
}

// The German HUD writes money and rounds as German does.
TEST_F(Hud, TheGermanHudWritesGermanNumbers) {
    DO::Reset();
    DO::Campaign().balance = 1436;
    Open("CampaignGame", "de");
    EXPECT_EQ(TextAt("HUD/Status/Balance"), "$1.436");
    CampaignGame::Income(2500);
    Frames(120);
    ASSERT_GE(CampaignGame::dayIncome, 2500);
    EXPECT_EQ(TextAt("HUD/Takings/Value"),
              "+$" + engine::FormatNumber(CampaignGame::dayIncome, "n0"));
    EXPECT_NE(TextAt("HUD/Takings/Value").find('.'), std::string::npos);
    EXPECT_EQ(TextAt("HUD/Takings/Label"), "Heute");
}

namespace {
using Sparks = deadlanes::testing::Armoury;
}  // namespace

// The limb a bullet meets flashes; a bullet that goes on down to the street sparks where it
// lands on the player's lane, and one that flies level over it leaves no spark.
TEST_F(Sparks, ABulletFlashesOnTheLimbItMeetsAndSparksWhereItComesDown) {
    Weapon* w = Hold("M686");
    BodyPart* limb = Limb(2, 60);
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(Count("HitSpark"), 1);
    EXPECT_EQ(Count("StreetSpark"), 0) << "the limb stopped the bullet";

    limb->gameObject()->SetTag("Ground");  // out of the way
    Seconds(0.6f);                         // cocked again
    w->OpenFire();
    w->Fire();
    EXPECT_EQ(Count("StreetSpark"), 0) << "a level shot stays above the street";

    Seconds(0.6f);
    w->gameObject()->SetLocalRotation(-30);
    w->OpenFire();
    w->Fire();
    ASSERT_EQ(Count("StreetSpark"), 1);
    Seconds(1);
    EXPECT_EQ(Count("StreetSpark"), 0) << "sparks go when spent";
    EXPECT_EQ(Count("HitSpark"), 0);
}

// Sparks are for the eye only: they draw no random numbers, so the game plays the same.
TEST_F(Sparks, SparksLeaveTheGamesRandomNumbersAlone) {
    engine::Random::Seed(11);
    Frames(10);
    const float without = engine::Random::Value();
    engine::Random::Seed(11);
    for (bool street : {false, true, false}) hit_feedback::Spark(*world, {1, 1}, street);
    Frames(10);
    EXPECT_EQ(engine::Random::Value(), without);
}
