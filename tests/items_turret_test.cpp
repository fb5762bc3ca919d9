// The turret on the real game scene: which guns its panel offers, the ways the panel closes, which
// turrets work, heat, rest and smoke, the aim, the cases' lane, a saved turret coming back armed,
// and a campaign turret's button leaving the bar when it dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/audio/audio_source.h"
#include "engine/core/screen.h"
#include "engine/physics/collider.h"
#include "engine/platform/log.h"
#include "engine/render/particle_system.h"
#include "engine/text/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "hazards/ground.h"
#include "support/items_scene.h"
#include "support/stand_in_zombie.h"
#include "tools/tool.h"
#include "tools/turret.h"
#include "weapons/bullet_shell.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Every test sets the records in DO first and opens the scene afterwards, because the scene is
// built from them. Turrets then arrive by one of three ways: chosen from the bar as a player
// would, made directly by Make, or rebuilt from a saved street. The records, the item catalogue,
// the input and the time scale are shared outside the world, so tests that open several scenes put
// them back between cases.
class TurretTest : public deadlanes::testing::ItemsScene {
  protected:
    // The campaign (or the playground) opened with these owned items and this saved street.
    void OpenWith(std::vector<std::string> owned, std::vector<StageItem> stage = {},
                  bool playground = false) {
        // The records outlive a scene, so each field that matters is written anew on every call
        // rather than left from the last case.
        CampaignModel& c = DO::Campaign();
        c.day = 6;
        c.availableItems = std::move(owned);
        c.primaryWeapon = "M686";
        c.secondaryWeapon = "SuperShorty";
        // A million points of health keep the player standing in tests that run for many seconds,
        // such as the 30 s rest.
        c.playerHealth = c.playerMaxHealth = 1e6f;
        if (playground) {
            DO::Player().reachedItems = c.availableItems;
            DO::Playground().stageItems = stage;
            // Without this, a street saved by an earlier campaign case, such as the turret holding
            // Rifle2, would still be in the campaign's record.
            c.stageItems.clear();
        } else {
            c.stageItems = stage;
        }
        // Opening comes last, since nothing written to the records afterwards would shape the
        // street that is built here.
        Open(RenderBackend::None, {}, playground ? "PlaygroundGame" : "CampaignGame");
    }
    // A spot on the street: dx beside where the player starts, on lane n (learnt from a first
    // opening of the scene, before the records for the test are set).
    Vec2 Spot(float dx, size_t lane) {
        // The statics last for the whole run, so only the very first call opens a scene. That call
        // ends with DO::Reset, which wipes all records, and it also drops the current world; so
        // spots are worked out before OpenWith, never after it.
        static float startX = 0;
        static std::vector<float> lanes;
        if (lanes.empty()) {
            OpenWith({});
            startX = P()->gameObject()->position().x;
            for (size_t n = 1; n <= Ground::groundColliders->size(); ++n) lanes.push_back(Lane(n));
            world.reset();
            CampaignGame::itemCache.clear();
            DO::Reset();
        }
        // Lanes count from 1. Lane 0 or one past the last makes at() throw instead of giving a
        // wrong height.
        return Vec2(startX + dx, lanes.at(lane - 1));
    }
    // The names among `names` in catalogue order.
    static std::vector<std::string> InCatalogueOrder(const std::vector<std::string>& names) {
        // Walking the catalogue instead of the given names gives its order. A name listed twice
        // comes out once, and one the catalogue lacks drops out. The catalogue must be filled, so
        // this is called after the scene has opened.
        std::vector<std::string> out;
        for (auto& [name, item] : CampaignGame::itemCache.entries())
            if (std::count(names.begin(), names.end(), name)) out.push_back(name);
        return out;
    }
    // The height of lane n's ground.
    float Lane(size_t n) { return Ground::groundColliders->at(n - 1)->position().y; }
    // A turret made in the scene at `at` (a ghost until placed), armed with a copy of `gun`.
    Turret* Make(Vec2 at, const std::string& gun, bool place = true) {
        // The turret is made outside the bar, so no panel choice is needed: the gun is mounted by
        // AddWeapon directly.
        GameObject* t = world->content().LoadTemplate("Tools/Turret");
        GameObject* o = world->Instantiate(t, Vec3(at.x, at.y, 0), 0);
        o->SetActive(true);
        Turret* turret = o->GetComponent<Turret>();
        // An empty gun name leaves the turret unarmed. Any other name must be in the catalogue, as
        // the found item is used without a check.
        if (!gun.empty()) {
            Item* item = CampaignGame::itemCache.Find(gun);
            GameObject* w = world->Instantiate(item->template_.get(), Vec3(at.x, at.y, 0), 0);
            w->SetActive(true);
            turret->AddWeapon(w->GetComponent<Weapon>());
        }
        // Placing comes after arming, so the turret already has its gun when Placed runs. A caller
        // passing false places it later through tool->Placed().
        if (place) turret->tool->Placed();
        return turret;
    }
    // A walking zombie standing on lane n at x, that neither walks nor bites.
    Zombie* ZombieAt(size_t lane, float x) {
        GameObject* ground = Ground::groundColliders->at(lane - 1).get();
        GameObject* copy =
            world->Instantiate(world->content().LoadTemplate("Zombies/ZombieWalking"),
                               Vec3(x, ground->position().y, 0), 0);
        copy->SetActive(true);
        auto* zombie = copy->GetComponent<Zombie>();
        // The body takes the layer of its lane's ground, which ties it to that lane; its height
        // alone would not.
        zombie->body->SetColliderLayer(ground->layer());
        // With no speed the distances the tests choose, such as 2.5 ahead of a turret, stay true
        // while frames pass.
        zombie->speed = 0;
        zombie->damage = 0;
        return zombie;
    }
    Zombie* StandIn(Vec2 at) { return deadlanes::testing::StandInZombie(*world, at); }
    void Steps(int n) {
        // Each frame is 0.02 s, so 50 of them make a second. The heat tests count on one heat
        // change per frame: 100 frames at 0.001 make 0.1.
        for (int i = 0; i < n; ++i) world->Frame(0.02f);
    }
    std::vector<std::string> RowNames(Turret* t) {
        std::vector<std::string> names;
        for (GameObject* row : t->Rows()) names.push_back(row->name());
        return names;
    }
    // The turret ghost made by choosing the bar's "Turret" button.
    Turret* ChooseFromBar() {
        ItemBar::ChoosePlaceTools(*Game(), Button("Turret"));
        world->Frame(1 / 60.0f);
        world->Frame(1 / 60.0f);
        // Null when the bar gave no ghost, which is why callers assert on the result before using
        // it.
        Tool* ghost = P()->placingTool.get();
        return ghost ? ghost->gameObject()->GetComponent<Turret>() : nullptr;
    }
};

}  // namespace

TEST_F(TurretTest, ThePanelOffersOwnedTurretGunsButNotTheHandsNorThoseOnOtherTurrets) {
    // M686 and SuperShorty are the primary and secondary that OpenWith sets, so they are missing
    // from the campaign's lists and present in the playground's. Roadblock is owned but is no gun,
    // so no case expects it.
    const std::vector<std::string> owned = {"Turret", "M686", "SuperShorty", "MAC11",    "Rifle2",
                                            "Bow",    "Axe",  "Minigun",     "Roadblock"};
    const struct {
        const char* what;
        bool playground;
        std::vector<StageItem> stage;
        std::vector<std::string> offered;
    } cases[] = {
        {"the campaign leaves out the primary, the secondary, the bow and the axe",
         false,
         {},
         {"Minigun", "Rifle2", "MAC11"}},
        {"a gun on a saved turret is not offered again",
         false,
         {{"Turret", Spot(3, 2), "Rifle2"}},
         {"Minigun", "MAC11"}},
        {"the playground offers every reached turret gun",
         true,
         {},
         {"M686", "SuperShorty", "MAC11", "Rifle2", "Minigun"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWith(owned, c.stage, c.playground);
        Turret* t = ChooseFromBar();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->PanelOpen());
        EXPECT_EQ(Time::timeScale(), 0) << "the game stands still while the panel is open";
        // Worked out after OpenWith because it reads the catalogue, which Spot's first call has
        // emptied while the table was built.
        const std::vector<std::string> expected = InCatalogueOrder(c.offered);
        ASSERT_EQ(RowNames(t), expected);
        t->ShowWeaponList();
        ASSERT_EQ(RowNames(t), expected) << "shown again, the list is built afresh";
        // Each row shows its localized title.
        auto* title = t->Rows()[0]->Find("Title")->GetComponent<ui::Text>();
        EXPECT_EQ(title->text, CampaignGame::itemCache.Find(expected[0])->Title());
        EXPECT_FALSE(title->text.empty());
        world.reset();
        // The panel is still open when the world goes, and the time scale is not part of the
        // world, so it is set back by hand for the next case.
        Time::SetTimeScale(1);
    }
}

// With DEADLANES_SHOT_DIR set, offscreen pictures of the open panel are written there, at a
// laptop's and a wide phone's size, in English and German.
TEST_F(TurretTest, ThePanelPicture) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the picture";
    struct Shot {
        int width, height;
        const char* language;
    };
    for (Shot shot : {Shot{1280, 720, "en"}, Shot{2400, 1080, "en"}, Shot{1280, 720, "de"},
                      Shot{2400, 1080, "de"}}) {
        // The tag names the file, so the four pictures do not overwrite each other: the first
        // becomes turret-panel-1280x720-en.png.
        const std::string tag =
            std::to_string(shot.width) + "x" + std::to_string(shot.height) + "-" + shot.language;
        SCOPED_TRACE(tag);
        // The fixture's size and language are set before Open, which takes no arguments for them
        // here.
        width = shot.width;
        height = shot.height;
        language = shot.language;
        DO::Campaign().availableItems = {"Turret", "MAC11", "Rifle2", "Minigun", "Railgun"};
        Open(RenderBackend::Offscreen);
        EXPECT_EQ(Localization::language(), shot.language);
        Turret* t = ChooseFromBar();
        ASSERT_NE(t, nullptr);
        Seconds(0.1f);
        ASSERT_FALSE(t->Rows().empty());
        auto* title = t->Rows()[0]->Find("Title")->GetComponent<ui::Text>();
        // A row's object carries its catalogue name, so the MAC11 row is checked against the text
        // under the key Item/MAC11 in the current language.
        EXPECT_EQ(title->text, Localization::Translate("Item/" + t->Rows()[0]->name(), ""));
        std::string path = std::string(shotDir) + "/turret-panel-" + tag + ".png";
        EXPECT_TRUE(WriteScreenshot(path)) << path;
        EXPECT_EQ(engine::Screen::width(), shot.width);
        EXPECT_EQ(engine::Screen::height(), shot.height);
        world.reset();
        // Each picture starts with a fresh catalogue and with time running again after the open
        // panel.
        CampaignGame::itemCache.clear();
        Time::SetTimeScale(1);
    }
}

// With DEADLANES_SHOT_DIR set, a picture of a hot turret resting barrel-down in its smoke.
TEST_F(TurretTest, TheRestPicture) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "set DEADLANES_SHOT_DIR for the picture";
    DO::Campaign().availableItems = {"MAC11"};
    Open(RenderBackend::Offscreen);
    const float x = P()->gameObject()->position().x + 1.5f;
    Turret* t = Make(Vec2(x, Lane(2) + 0.1f), "MAC11");
    // Zombies of the day may reach the turret during the 170 steps; undamageable, it is still
    // there for the picture.
    t->tool->damageable = false;
    t->targets = {Ref<Zombie>(StandIn(Vec2(x + 3, Lane(2) + 1)))};
    // Firing adds a net 0.001 a step, so from 0.9 the turret passes 1 after about 100 steps. The
    // 150 steps below leave room for that, and the 20 after them give the smoke 0.4 s to show.
    t->overheat = 0.9f;
    Steps(150);
    ASSERT_GT(t->restUntil, Time::time()) << "overheated and resting";
    Steps(20);
    std::string path = std::string(shotDir) + "/turret-rest.png";
    EXPECT_TRUE(WriteScreenshot(path)) << path;
}

TEST_F(TurretTest, EveryWayOutOfThePanelLetsTimeRunAgain) {
    const struct {
        const char* what;
        int how;  // 0 a row clicked, 1 the pad's second row, 2 the panel's cancel, 3 the bar's
                  // cancel, 4 Backspace, 5 leaving the scene, 6 the mouse pressed and released
                  // on the row, 7 Down and Return
        bool mounted;
    } cases[] = {
        {"a row clicked", 0, true},        {"the pad's second row", 1, true},
        {"the panel's cancel", 2, false},  {"the bar's cancel", 3, false},
        {"Backspace", 4, false},           {"leaving the scene", 5, false},
        {"the mouse on the row", 6, true}, {"Down and Return", 7, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWith({"Turret", "MAC11", "Rifle2"});
        Turret* t = ChooseFromBar();
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(RowNames(t), InCatalogueOrder({"Rifle2", "MAC11"}));
        // Each way that mounts a gun picks the second row, not the first. A key or pad press that
        // failed to move the selection would mount the other gun and be noticed.
        const std::string second = RowNames(t)[1];
        // Some ways out destroy the ghost, after which t points to nothing. The Ref turns null
        // then, so it is asked first and t is used only in the cases where the ghost lives on.
        Ref<Turret> ref(t);
        switch (c.how) {
            case 0:
                t->Rows()[1]->GetComponent<ui::Button>()->onClick.Invoke();
                break;
            case 1:
                Input::InjectGamepadConnected(true);
                // One Down moves from the first row to the second, then A chooses it. Press and
                // release fall in separate frames so that each is seen as its own event.
                for (GamepadButton b : {GamepadButton::DpadDown, GamepadButton::A}) {
                    Input::InjectGamepadButton(b, true);
                    world->Frame(1 / 60.0f);
                    Input::InjectGamepadButton(b, false);
                    world->Frame(1 / 60.0f);
                }
                break;
            case 2:
                t->cancelButton->onClick.Invoke();
                break;
            case 3:
                ItemBar::CancelPlaceTools(*Game());
                break;
            case 4:
                Input::InjectKeyDown(Key::Backspace);
                world->Frame(1 / 60.0f);
                Input::InjectKeyUp(Key::Backspace);
                break;
            case 5:
                // The scene is replaced while the panel is still open, so the check on the time
                // scale below covers a panel that was never answered.
                ASSERT_TRUE(world->LoadSceneNow("CampaignGame"));
                break;
            case 6: {
                // Pressed and let go within one frame, as a quick click comes.
                auto* rt = t->Rows()[1]->GetComponent<ui::RectTransform>();
                world->Frame(1 / 60.0f);  // laid out
                // The rectangle is read only after a frame has laid the row out; before that its
                // centre need not be where the row is drawn.
                const Vec2 at = rt->screenRect().center();
                Input::InjectMouse(at, 1);
                Input::InjectMouse(at, 0);
                world->Frame(1 / 60.0f);
                break;
            }
            case 7:
                for (Key k : {Key::DownArrow, Key::Return}) {
                    Input::InjectKeyDown(k);
                    world->Frame(1 / 60.0f);
                    Input::InjectKeyUp(k);
                    world->Frame(1 / 60.0f);
                }
                break;
        }
        Seconds(0.1f);
        EXPECT_EQ(Time::timeScale(), 1);
        if (c.mounted) {
            ASSERT_TRUE(ref.get());
            EXPECT_FALSE(t->PanelOpen());
            ASSERT_NE(t->weapon.get(), nullptr);
            EXPECT_EQ(t->weapon->CatalogueName(), second);
            // This name is what the stage entry receives when the ghost is placed, as the last
            // check of this branch confirms.
            EXPECT_EQ(t->tool->usedItemName, second);
            EXPECT_FLOAT_EQ(t->weapon->audioSource->volume, 0.5f);
            // The magazine well sits on the mount point.
            Vec3 well = t->weapon->magazineWell->position(), mount = t->ammoBox->position();
            EXPECT_NEAR(well.x, mount.x, 1e-4f);
            EXPECT_NEAR(well.y, mount.y, 1e-4f);
            // The press that chose the gun is not also a click or a Return on the street: the
            // ghost waits for its spot.
            EXPECT_FALSE(t->tool->placed);
            EXPECT_TRUE(DO::Campaign().stageItems.empty()) << "set down by the choosing press";
            // Placing it keeps the gun in the stage entry.
            ItemBar::ConfirmPlaceTools(*Game());
            // The list was empty a moment ago, so exactly one entry shows that confirming recorded
            // the turret once.
            ASSERT_EQ(DO::Campaign().stageItems.size(), 1u);
            EXPECT_EQ(DO::Campaign().stageItems[0].usedItemName, second);
        } else if (c.how != 5) {
            EXPECT_FALSE(ref.get()) << "the ghost is gone";
        }
        world.reset();
        // The pad that was connected and any key still held belong to the input, not to the world,
        // and would carry over into the next way.
        Input::Reset();
        Time::SetTimeScale(1);
    }
}

TEST_F(TurretTest, InTheCampaignOnlyTheFirstTurretFiresWhileEveryPlaygroundTurretDoes) {
    for (bool playground : {false, true}) {
        SCOPED_TRACE(playground ? "playground" : "campaign");
        OpenWith({"MAC11", "MAC11", "MAC11"}, {}, playground);
        const float x = P()->gameObject()->position().x + 1;
        Turret* first = Make(Vec2(x, Lane(2)), "MAC11");
        // This one is made while the first stands but placed only afterwards, and before the third
        // exists. It covers a ghost that was already there when another turret was the working
        // one.
        Turret* ghost = Make(Vec2(x, Lane(4)), "MAC11", false);  // made while one stands
        ghost->tool->Placed();
        Turret* third = Make(Vec2(x, Lane(5)), "MAC11");
        // Each turret gets a zombie on its own lane, 2.5 ahead. A silent turret is therefore
        // silent by the campaign's rule and not for want of a target.
        for (size_t lane : {2, 4, 5}) ZombieAt(lane, x + 2.5f);
        Steps(60);
        EXPECT_TRUE(first->isActive);
        EXPECT_GT(first->weapon->lastFireAt, 0) << "the first turret fires";
        for (Turret* t : {ghost, third}) {
            EXPECT_EQ(t->isActive, playground);
            // The time of the last shot stays 0 until a gun first fires, so above 0 means it has
            // fired.
            EXPECT_EQ(t->weapon->lastFireAt > 0, playground);
            EXPECT_EQ(t->overheat, playground ? t->overheat : 0.0f);
        }
        world.reset();
    }
}

TEST_F(TurretTest, ItsFiringAreaTakesEveryLaneInFrontAndLetsTheDeadGo) {
    OpenWith({"MAC11"});
    // A wave's zombies could walk into the area and spoil the count of targets at the end.
    Game()->nextWaveTime = 1e9f;  // no wave meanwhile
    const float x = P()->gameObject()->position().x + 1;
    // Unarmed, so that nothing it sees dies of it; on a middle lane, so that lanes lie above
    // and below.
    Turret* t = Make(Vec2(x, Lane(5)), "");
    std::vector<Zombie*> ahead;
    for (size_t lane : {1, 4, 5, 8}) ahead.push_back(ZombieAt(lane, x + 3));
    // Eight ahead lies beyond the area's reach, while three ahead lies within it; both are in
    // front, so only the distance decides.
    Zombie* far = ZombieAt(3, x + 8);
    Zombie* behind = ZombieAt(2, x - 2);
    Steps(5);
    // Counting the entries instead of only looking for one also catches a zombie listed twice, for
    // instance once for each of its colliders.
    auto seen = [&](Zombie* z) {
        return std::count_if(t->targets.begin(), t->targets.end(),
                             [z](const Ref<Zombie>& r) { return r.get() == z; });
    };
    for (Zombie* z : ahead) EXPECT_EQ(seen(z), 1) << "a zombie " << z->gameObject()->position().y;
    EXPECT_EQ(seen(far), 0) << "out of reach";
    EXPECT_EQ(seen(behind), 0) << "behind it";
    // A zombie that dies leaves the list (its root collider goes), and the aim is never taken
    // by a corpse.
    ahead[0]->body->Die();
    Steps(5);
    // The dead zombie's pointer is only compared here, never followed, so it does not matter
    // whether its object still exists.
    EXPECT_EQ(seen(ahead[0]), 0);
    // Three of the four remain. The size also shows that no emptied reference stays behind and
    // that nothing else got in.
    EXPECT_EQ(t->targets.size(), ahead.size() - 1);
}

TEST_F(TurretTest, HeatRisesWhileFiringThenItRestsBarrelDownForTheGunsDamageInSeconds) {
    OpenWith({"MAC11"});
    const float x = P()->gameObject()->position().x + 1;
    Turret* t = Make(Vec2(x, Lane(3)), "MAC11");
    // The rest lasts as many seconds as the gun's damage, so 30 gives the 30 s that the checks
    // below count on.
    t->weapon->damage = 30;
    t->tool->damageable = false;  // the day's waves come meanwhile
    // Its target is a stand-in high above the street: shots go by it and it stays.
    t->targets = {Ref<Zombie>(StandIn(Vec2(x + 3, 6)))};
    Steps(5);
    // Measured after a few steps, so that the turret is already firing and all of the next 100
    // steps count as firing steps.
    float before = t->overheat;
    Steps(100);
    EXPECT_NEAR(t->overheat - before, 0.1f, 1e-3f) << "a net 0.001 per firing step";

    // With cooling at 0.001 a step, 1.0015 falls to 1.0005, still above 1, and the rest begins.
    // Starting at just 1 would drop below the limit before it is checked.
    t->overheat = 1 + 1.5f * Turret::kCooling;  // the step cools first
    Steps(1);
    const float restEnd = Time::time() + 30;
    // The allowance of 0.03 s covers one step of 0.02 s between the start of the rest and the
    // reading of the clock.
    EXPECT_NEAR(t->restUntil, restEnd, 0.03f);
    // An angle can be read as negative or as its positive twin. Adding 360 and taking the
    // remainder makes them one: -20 and 340 both give 340, which is also 360 + (-20).
    EXPECT_FLOAT_EQ(std::fmod(t->joint->rotation() + 360, 360), 360 + Turret::kRestAngle);
    EXPECT_FALSE(t->weapon->onFire);
    // The time of the last shot is kept so that any shot during the rest would change it.
    const float fired = t->weapon->lastFireAt;
    float heat = t->overheat;
    Steps(100);
    EXPECT_NEAR(heat - t->overheat, 0.1f, 1e-3f) << "cooling 0.001 a step during the rest";
    while (Time::time() < restEnd - 0.1f) Steps(1);
    EXPECT_EQ(t->weapon->lastFireAt, fired) << "no shot during the rest";
    // Cooling from about 1 at 0.001 a step takes some 1000 steps, or 20 s, so the heat is gone
    // well before the 30 s are over. It may end a step below zero, hence the margin of 0.002 in
    // the next check.
    EXPECT_LE(t->overheat, 0.0f) << "cooled right down";
    EXPECT_GT(t->overheat, -0.002f) << "and no further";
    // The loop stopped about 0.1 s before the rest's end; ten steps are 0.2 s, enough to pass it
    // and fire.
    Steps(10);
    EXPECT_GT(t->weapon->lastFireAt, fired) << "fires again after 30 s";
}

TEST_F(TurretTest, SmokeFollowsTheHeatAndTheAimTakesTheSpread) {
    OpenWith({"MAC11"});
    const float x = P()->gameObject()->position().x + 1;
    Turret* t = Make(Vec2(x, Lane(3)), "MAC11");
    const struct {
        float heat;
        float rate;
    } smoke[] = {{0.55f, 6}, {0.5f, 0}, {1.0f, 10}, {0.2f, 0}};
    for (const auto& s : smoke) {
        SCOPED_TRACE(s.heat);
        // The turret has no target here and only cools, so adding one step's cooling leaves the
        // table's heat when the rate is read. The table expects no smoke at 0.5 or less and whole
        // rates above it: 0.55 gives 6, not 5.5.
        t->overheat = s.heat + Turret::kCooling;  // the step cools first
        Steps(1);
        EXPECT_EQ(t->overheatPs->emission.rateOverTime, s.rate);
    }
    // A chest straight above the joint: 90 degrees, give or take a fifth of the recoil.
    Zombie* z = ZombieAt(3, x + 2.5f);
    Vec3 head = t->joint->position();
    // The chest has the joint's x and lies 1 higher, so the direction to it is exactly 90 degrees
    // before any spread.
    z->body->chest->SetPosition(Vec3(head.x, head.y + 1, 0));
    t->targets = {Ref<Zombie>(z)};
    t->weapon->OpenFire();
    // A recoil of 10, say, would give a spread of 2 and angles from 88 to 92. It must be above
    // zero, or the check that the angles differ could not hold.
    const float spread = t->weapon->recoil / 5;
    ASSERT_GT(spread, 0);
    float lo = 1e9f, hi = -1e9f;
    // The full range is twice the spread, so among 200 draws the lowest and highest are expected
    // to lie more than one spread apart.
    for (int i = 0; i < 200; ++i) {
        t->FaceTarget();
        lo = std::min(lo, t->joint->rotation());
        hi = std::max(hi, t->joint->rotation());
    }
    EXPECT_GE(lo, 90 - spread - 1e-3f);
    EXPECT_LE(hi, 90 + spread + 1e-3f);
    EXPECT_GT(hi - lo, spread) << "the spread is drawn, not fixed";
    // A target that has gone is dropped and the aim stays.
    float aim = t->joint->rotation();
    // The object goes at once, not at the end of a frame, so the very next FaceTarget meets a
    // reference that has become empty.
    world->DestroyImmediate(z->gameObject());
    t->FaceTarget();
    EXPECT_TRUE(t->targets.empty());
    EXPECT_EQ(t->joint->rotation(), aim);
}

TEST_F(TurretTest, TheCasesGoToTheTurretsLaneAndStayThisGunsOwn) {
    OpenWith({"MAC11"});
    const float x = P()->gameObject()->position().x + 1;
    // Slightly above the lane's ground, so the turret still has to be matched to lane 3 by height.
    Turret* t = Make(Vec2(x, Lane(3) + 0.05f), "MAC11");
    BulletShell* shell = t->weapon->bulletShell.get();
    // Index 2 is lane 3. The cases use layers of their own, groundTotal above the lane's layer
    // plus the case's own offset, and never go past 31, the highest layer there is.
    const int expected = std::min(
        Ground::groundColliders->at(2)->layer() + Ground::groundTotal + shell->colliderLayer, 31);
    EXPECT_EQ(shell->gameObject()->layer(), expected);
    // A height above all lanes counts as the first lane, while one below them all falls back to
    // layer 31, as the next check shows.
    EXPECT_EQ(Turret::ShellLayerFor(1e6f, 0),
              Ground::groundColliders->at(0)->layer() + Ground::groundTotal);
    EXPECT_EQ(Turret::ShellLayerFor(-1e6f, 2), 31) << "below every lane";

    // A gun whose case template is shared by every copy of its kind: the turret's gun gets a
    // case of its own, and the shared one keeps its layer.
    GameObject* shared = world->Instantiate(shell->gameObject(), Vec3(0, 0, 0), 0);
    shared->SetActive(false);
    // Layer 5 is a mark: if the shared case were changed in place, the mark would be gone.
    shared->SetLayer(5);
    Turret* second = Make(Vec2(x + 3, Lane(5)), "MAC11");
    Weapon* other = second->weapon.get();
    // The second gun is made to point at the shared case and the layer is set again, as happens
    // for a gun whose kind shares one case.
    other->bulletShell = shared->GetComponent<BulletShell>();
    second->SetWeaponLayer();
    EXPECT_EQ(shared->layer(), 5);
    EXPECT_NE(other->bulletShell.get(), shared->GetComponent<BulletShell>());
    // As a child of the gun's object, the new case belongs to that one gun.
    EXPECT_EQ(other->bulletShell->gameObject()->parent(), other->gameObject());
}

TEST_F(TurretTest, ASavedTurretComesBackArmedAndFiresAndAnUnknownOneStandsUnarmed) {
    const struct {
        const char* what;
        std::vector<StageItem> stage;
        const char* gun;  // the rebuilt turret's, "" unarmed
        size_t built;     // tools standing
        const char* says;
    } cases[] = {
        {"a saved turret",
         {{"Turret", {0, 0}, "MAC11"}, {"Roadblock", {-3, 0}, ""}},
         "MAC11",
         2,
         ""},
        {"a turret whose gun is not in the catalogue",
         {{"Turret", {0, 0}, "NoSuchGun"}, {"Roadblock", {-3, 0}, ""}},
         "",
         2,
         "stands unarmed: its weapon \"NoSuchGun\""},
        {"a turret whose gun is not a firearm",
         {{"Turret", {0, 0}, "Roadblock"}, {"Roadblock", {-3, 0}, ""}},
         "",
         2,
         "stands unarmed"},
        {"an unknown tool before the turret",
         {{"NoSuchTool", {2, 0}, ""}, {"Turret", {0, 0}, "MAC11"}, {"Roadblock", {-3, 0}, ""}},
         "MAC11",
         2,
         "is not in the item catalogue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StageItem> stage = c.stage;
        // The table's positions are offsets on lane 2, moved one along: a turret at 0 stands 1
        // beside the player's start and the Roadblock at -3 stands 2 to the other side. Spot may
        // open and drop a scene, so this comes before the case's own opening.
        for (StageItem& s : stage) s = StageItem{s.name, Spot(s.pos.x + 1, 2), s.usedItemName};
        world.reset();
        CampaignGame::itemCache.clear();
        // Capturing starts after Spot has run, so the text holds only what the case's own opening
        // says.
        LogCapture log;
        // Neither the turret nor its gun is owned, so what stands on the street can come only from
        // the saved entries.
        OpenWith({"Roadblock"}, stage);
        EXPECT_EQ(DO::Campaign().stageItems.size(), stage.size()) << "the record stays as it was";
        int built = 0;
        // The tag is shared with objects that are no tools, so only those with a Tool component
        // are counted.
        for (GameObject* o : world->FindGameObjectsWithTag("Player"))
            built += o->GetComponent<Tool>() != nullptr;
        EXPECT_EQ(built, static_cast<int>(c.built));
        Turret* t = nullptr;
        // Each case saves a single turret, so the last one found is the one meant.
        for (Turret* k : world->FindObjectsOfType<Turret>()) t = k;
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->PanelOpen()) << "a rebuilt turret never asks";
        EXPECT_EQ(Time::timeScale(), 1);
        if (*c.says) EXPECT_NE(log.Text().find(c.says), std::string::npos) << log.Text();
        if (!*c.gun) {
            EXPECT_EQ(t->weapon.get(), nullptr);
            continue;
        }
        ASSERT_NE(t->weapon.get(), nullptr);
        EXPECT_EQ(t->weapon->CatalogueName(), c.gun);
        EXPECT_TRUE(t->fireTrigger->enabled());
        // The zombie may die and be destroyed within the second. The Ref then turns null, and a
        // missing, dead or weakened body all count as hit.
        Ref<Body> body(ZombieAt(2, t->gameObject()->position().x + 2.5f)->body.get());
        const float health = body->health;
        Seconds(1);
        EXPECT_GT(t->weapon->lastFireAt, 0);
        EXPECT_TRUE(!body.get() || body->isDead || body->health < health)
            << "it fires at its first zombie";
    }
}

TEST_F(TurretTest, ACampaignTurretsDeathTakesItsButtonWhileABarriersStays) {
    // Two of each are owned, so the number owned does not explain why one button goes and the
    // other stays.
    OpenWith({"Turret", "Turret", "Roadblock", "Roadblock", "MAC11"});
    ASSERT_NE(Button("Turret"), nullptr);
    ASSERT_NE(Button("Roadblock"), nullptr);
    const float x = P()->gameObject()->position().x + 1;
    GameObject* block = world->Instantiate(world->content().LoadTemplate("Tools/Roadblock"),
                                           Vec3(x + 1, Lane(4), 0), 0);
    block->SetActive(true);
    Tool* barrier = block->GetComponent<Tool>();
    barrier->Placed();
    // Damage of a million is meant to break the tool in one blow; the 0.2 s after it let the death
    // take effect before the bar is read.
    barrier->Hurt(1e6f);
    Seconds(0.2f);
    EXPECT_NE(Button("Roadblock"), nullptr);
    Turret* t = Make(Vec2(x, Lane(2)), "MAC11");
    t->tool->Hurt(1e6f);
    Seconds(0.2f);
    EXPECT_EQ(Button("Turret"), nullptr);
}

TEST_F(TurretTest, APlaygroundTurretReplacesTheOldOneAndItsEntry) {
    // Worked out before OpenWith, since the first call to Spot would wipe the records.
    const Vec2 spots[] = {Spot(1, 2), Spot(3, 2)};
    OpenWith({"Turret", "MAC11", "Rifle2"}, {}, true);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        P()->rb->SetPosition(spots[round]);
        Seconds(0.05f);
        Turret* t = ChooseFromBar();
        ASSERT_NE(t, nullptr);
        ASSERT_FALSE(t->Rows().empty());
        // The first round takes row 0 and the second row 1, so the replacement carries another
        // gun. The remainder keeps the index valid if only one row is shown.
        t->ChooseRow(round % static_cast<int>(t->Rows().size()));
        Seconds(0.05f);
        ItemBar::ConfirmPlaceTools(*Game());
        Seconds(0.5f);
        EXPECT_TRUE(t->tool->placed);
    }
    // Both rounds placed a turret, so a single one left means the second took the first away.
    EXPECT_EQ(world->FindObjectsOfType<Turret>().size(), 1u);
    const auto& stage = DO::Playground().stageItems;
    ASSERT_EQ(std::count_if(stage.begin(), stage.end(),
                            [](const StageItem& s) { return s.name == "Turret"; }),
              1);
    // The playground's street began empty and holds one Turret entry, whose gun must have been
    // recorded when it was placed.
    EXPECT_FALSE(stage.back().usedItemName.empty());
}
