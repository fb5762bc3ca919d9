// The player character in its yard scene (real suit, weapons, lanes and controls): walking,
// aiming, hurt and armour, the kick, equipment swaps and speed, placing and throwing, the arm fix,
// death into a ragdoll, and the key bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "hazards/ground.h"
#include "player/arm_joint_fix.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/headless_world.h"
#include "tools/tool.h"
#include "weapons/melee_weapon.h"
#include "weapons/thown_object.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::kContentFolder;

// Fixture that runs the yard scene one frame at a time. A test calls Open before anything else,
// since P, Rig, InHand and Controller all reach through the world and the player it creates. Tests
// then inject input or set the player's fields directly, step time with Frames, and read the
// result back. The campaign record, input, random seed and camera shake are global, so Open and
// TearDown bring them to a known state between tests.
class PlayerYard : public deadlanes::testing::FreshDataFolder {
  protected:
    std::unique_ptr<World> world;

    // Loads the yard; `prepare` runs first (records, test templates).
    void Open(const std::function<void(World&)>& prepare = {}) {
        // Asset errors are reported one by one and do not stop the test, while the ASSERT lines
        // below leave Open at once.
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        std::vector<std::string> errors;
        // The message is evaluated only when the check fails, so errors.front() is not touched
        // while the list is empty after a good load.
        ASSERT_TRUE(Layers::Load(kContentFolder, errors)) << errors.front();
        Input::Reset();
        // A fixed seed makes the random choices repeat from run to run.
        Random::Seed(5);
        world = deadlanes::testing::MakeHeadlessWorld(kContentFolder);
        // The world must exist for templates to be added to it, and the scene must not be loaded
        // yet, because loading it builds the player from the record and the templates.
        if (prepare) prepare(*world);
        ASSERT_TRUE(world->LoadSceneNow("PlayerYard"));
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Frames(3);
        // Checked before Rig(), which dereferences the player without a test of its own.
        ASSERT_NE(P(), nullptr);
        ASSERT_NE(Rig(), nullptr);
    }
    // The world goes first, so that its objects are destroyed while the input and the data folder
    // are still in place; the base class clears its folder last.
    void TearDown() override {
        world.reset();
        Input::Reset();
        CameraShake::Reset();
        FreshDataFolder::TearDown();
    }
    // Steps the world by a fixed 1/60 s per frame, so 60 frames are one second of game time and
    // Frames(150) is 2.5 s, whatever the machine's speed.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Frame(1 / 60.0f);
    }
    // Looked up anew at each call, because tests that open several worlds get a new player with
    // each one. Null until a scene with a player is loaded.
    Player* P() { return Player::Instance(); }
    PlayerBody* Rig() { return P()->body.get(); }
    // Name of the item in hand: the firearm if there is one, otherwise the melee weapon, and an
    // empty string when both are null.
    std::string InHand() {
        if (Weapon* w = P()->weapon.get()) return w->gameObject()->name();
        if (MeleeWeapon* m = P()->meleeWeapon.get()) return m->gameObject()->name();
        return "";
    }
    // Writes the carried weapons into the campaign record. It has to run before the scene loads,
    // and it is static so that a lambda without captures, as handed to Open, can call it. An empty
    // name leaves that holder empty.
    static void Carry(const std::string& primary, const std::string& secondary,
                      const std::string& melee) {
        CampaignModel& c = DO::Campaign();
        c.primaryWeapon = primary;
        c.secondaryWeapon = secondary;
        c.meleeWeapon = melee;
    }
    // A dormant game controller that only tells the player which mode it is in.
    CampaignGame* Controller(bool playground) {
        GameObject* o = world->CreateObject("TestController");
        // Switched off before the component is added, so the controller is not on an active object
        // even for a moment. The player is then given its pointer by hand below.
        o->SetActive(false);
        auto* game = o->AddComponent<CampaignGame>();
        game->isPlayground = playground;
        P()->campaignGame = game;
        return game;
    }
};

TEST_F(PlayerYard, WalksByTheKeyboardBeforeTheStickAndSlowsForZombiesAndTheRightWall) {
    // Each expected step is speed times 1.2 divided by 60. At speed 2 that is 0.04 units to the
    // right and, times 0.8, 0.032 to the left. One touching zombie leaves speed 1, so 0.02; three
    // would give 2 - 3 = -1, which is raised to 0.1, so 0.002.
    struct Case {
        const char* what;
        Key key;
        float startX;
        int zombies;
        float expectedStepPerFrame;  // speed 2, dt 1/60
    } cases[] = {
        {"right", Key::RightArrow, 0, 0, 2 * 1.2f / 60},
        {"left walks at 0.8", Key::LeftArrow, 0, 0, -2 * 0.8f * 1.2f / 60},
        {"one zombie takes 1 off", Key::RightArrow, 0, 1, 1 * 1.2f / 60},
        {"three zombies floor at 0.1", Key::RightArrow, 0, 3, 0.1f * 1.2f / 60},
        {"right past the wall is ignored", Key::RightArrow, 30.5f, 0, 0},
        {"left past the wall still walks", Key::LeftArrow, 30.5f, 0, -2 * 0.8f * 1.2f / 60},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* self = P()->gameObject();
        self->SetPosition(Vec3(c.startX, self->position().y, 0));
        // Overrides the speed that the carried item gave the player, so that the table's numbers
        // hold for any weapon.
        P()->speed = 2;
        // The contact count is set by hand; no zombie stands in the yard here.
        P()->zombieContactCount = c.zombies;
        Input::InjectKeyDown(c.key);
        Frames(1);
        // Measured one frame after the key goes down, so the frame that picks up the input does
        // not enter the average over the next ten.
        float x0 = self->position().x;
        Frames(10);
        EXPECT_NEAR((self->position().x - x0) / 10, c.expectedStepPerFrame, 1e-4f);
        Input::InjectKeyUp(c.key);
        Frames(1);
    }
    // Clears what the last case left, so the walks below run at full speed from the middle of the
    // street.
    P()->zombieContactCount = 0;
    P()->gameObject()->SetPosition(Vec3(0, P()->gameObject()->position().y, 0));

    // The walk's animation events sound the footsteps on the player's voice.
    AudioSource* voice = P()->audioSource.get();
    ASSERT_NE(voice, nullptr);
    // Silenced first, so a sound left over from earlier cannot pass for a footstep.
    voice->Stop();
    bool footstep = false;
    Input::InjectKeyDown(Key::RightArrow);
    for (int i = 0; i < 60 && !footstep; ++i) {
        Frames(1);
        footstep = voice->IsPlaying();
    }
    Input::InjectKeyUp(Key::RightArrow);
    Frames(20);
    EXPECT_TRUE(footstep);
    P()->gameObject()->SetPosition(Vec3(0, P()->gameObject()->position().y, 0));

    // The stick pushed right while the keyboard says left: the keyboard wins.
    ui::Joystick* stick = P()->joystick.get();
    ASSERT_NE(stick, nullptr);
    Input::InjectTouch(1, Vec2(640, 400), TouchPhase::Began);  // the first finger shows the stick
    Frames(1);
    Input::InjectTouch(1, Vec2(640, 400), TouchPhase::Ended);
    Frames(1);
    // The rectangle is read after the tap has brought the stick up. A second finger id then drags
    // it, separate from the one that tapped.
    auto* rect = stick->GetComponent<ui::RectTransform>();
    ASSERT_NE(rect, nullptr);
    Vec2 centre = rect->screenRect().center();
    Input::InjectTouch(2, centre, TouchPhase::Began);
    Frames(1);
    // The drag goes 200 pixels right of the centre, and the finger stays down through the keyboard
    // check below, so both inputs are live at once.
    Input::InjectTouch(2, centre + Vec2(200, 0), TouchPhase::Moved);
    Frames(2);
    EXPECT_GT(stick->Horizontal(), 0.5f);
    float x0 = P()->gameObject()->position().x;
    Frames(5);
    EXPECT_GT(P()->gameObject()->position().x, x0) << "the stick alone walks";
    Input::InjectKeyDown(Key::LeftArrow);
    Frames(1);
    x0 = P()->gameObject()->position().x;
    Frames(5);
    EXPECT_LT(P()->gameObject()->position().x, x0) << "the keyboard wins over the stick";
    EXPECT_LT(P()->xInput, 0);

    // Across the street the character walks the lanes but never off the last one.
    Input::InjectKeyUp(Key::LeftArrow);
    // The finger must be lifted as well as the key, or the stick would go on pushing the player
    // right during the lane walk.
    Input::InjectTouch(2, centre + Vec2(200, 0), TouchPhase::Ended);
    Input::InjectKeyDown(Key::DownArrow);
    // Ten seconds is ample to cross all lanes, so the player ends up pressed against the limit.
    // The down key leads to the back of the collider list, layer Body8, and the up key to the
    // front, Body1.
    Frames(600);
    Input::InjectKeyUp(Key::DownArrow);
    Frames(1);
    float lastLane = Ground::groundColliders->back()->position().y;
    EXPECT_NEAR(P()->gameObject()->position().y, lastLane, 1e-4f);
    EXPECT_EQ(P()->groundLayer, Layers::NameToLayer("Body8"));
    Input::InjectKeyDown(Key::UpArrow);
    Frames(600);
    Input::InjectKeyUp(Key::UpArrow);
    Frames(1);
    EXPECT_NEAR(P()->gameObject()->position().y, Ground::groundColliders->front()->position().y,
                1e-4f);
    EXPECT_EQ(P()->groundLayer, Layers::NameToLayer("Body1"));

    // While a story runs, its inputs walk the character and the keys are not read.
    P()->gameObject()->SetPosition(Vec3(0, P()->gameObject()->position().y, 0));
    // The story state sits on a campaign controller, not a playground one. With no key held,
    // reading the keys would set xInput to 0, so its staying at 1 after five frames shows that
    // they were not read.
    Controller(false)->storyState = 2;
    P()->xInput = 1;
    x0 = P()->gameObject()->position().x;
    Frames(5);
    EXPECT_GT(P()->gameObject()->position().x, x0);
    EXPECT_EQ(P()->xInput, 1);
}

// Places the pointer at a chosen angle from the gun pivot and checks that the pivot follows inside
// its range and holds still outside it. The cases run in sequence on one player: after 45 and -120
// are refused, 25 shows that aiming picks up again.
TEST_F(PlayerYard, AimsTheGunPivotAtThePointerWithinItsLimits) {
    Open();
    Weapon* gun = P()->weapon.get();
    ASSERT_NE(gun, nullptr) << "the record's primary firearm is in hand";
    GameObject* pivot = Rig()->gunPivot.get();
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    P()->onShoot = true;  // aiming happens while the attack is held
    struct Case {
        float degrees;  // direction of the pointer from the pivot
        bool turns;
    } cases[] = {{20, true}, {0, true}, {-60, true}, {45, false}, {-120, false}, {25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Vec3 from = pivot->position();
        float r = c.degrees * 3.14159265f / 180;
        // The target lies 3 units from the pivot at the case's angle, raised by the gun's own
        // vertical offset. For 0 degrees it is (from.x + 3, from.y + offset.y). It is turned into
        // screen coordinates because UpdatePointerPos takes a pointer position, not a world point.
        Vec3 target(from.x + 3 * std::cos(r), from.y + 3 * std::sin(r) + gun->offset.y, 0);
        Vec3 screen = camera->WorldToScreenPoint(target);
        P()->UpdatePointerPos(Vec2(screen.x, screen.y));
        // The local rotation is compared for refused angles, since the world rotation also changes
        // with the sway of the body the pivot hangs on.
        float localBefore = pivot->localRotation();
        Frames(1);
        if (c.turns) {
            // The remainder folds the difference into -180 to 180, so a pivot reading 300 matches
            // a wanted -60 with a difference of 0.
            float diff = std::remainder(pivot->rotation() - c.degrees, 360.0f);
            EXPECT_NEAR(diff, 0, 4) << "the chest's idle sway is all that may differ";
        } else {
            EXPECT_FLOAT_EQ(pivot->localRotation(), localBefore) << "the pivot keeps its turn";
        }
    }
}

TEST_F(PlayerYard, HurtGoesThroughArmourAndDoublesLateInTheCampaign) {
    // On day 450 a hit of 10 counts as 20 and on day 650 as 30. Armour of 5 against 6 doubled to
    // 12 drops to 0, and the 7 left over does not reach health. In the playground the same day 450
    // hit takes 10 from armour of 30, not 20.
    struct Case {
        const char* what;
        bool playground;
        int day;
        float armor, damage, armorAfter, healthAfter;
    } cases[] = {
        {"day 1, no armour", false, 1, 0, 10, 0, 90},
        {"day 450 doubles", false, 450, 0, 10, 0, 80},
        {"day 650 triples", false, 650, 0, 10, 0, 70},
        {"armour 5 takes a doubled 12 whole", false, 450, 5, 6, 0, 100},
        {"armour takes part of its store", false, 1, 30, 10, 20, 100},
        {"playground: health never falls", true, 450, 0, 10, 0, 100},
        {"playground: armour still does, undoubled", true, 450, 30, 10, 20, 100},
    };
    Open();
    // One controller serves the whole table; each case switches its mode and sets day, health and
    // armour afresh, so no case depends on the one before.
    CampaignGame* game = Controller(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->isPlayground = c.playground;
        DO::Campaign().day = c.day;
        DO::Campaign().playerHealth = 100;
        Rig()->armor = c.armor;
        P()->Hurt(c.damage);
        EXPECT_FLOAT_EQ(Rig()->armor, c.armorAfter);
        EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, c.healthAfter);
    }
    EXPECT_GT(CameraShake::activeCount(), 0) << "a hit shakes the camera";

    // A static flag that outlives the world, so it is put back below; otherwise it would carry
    // over into later tests in the same process.
    CampaignGame::exited = true;
    P()->Hurt(50);
    EXPECT_FLOAT_EQ(DO::Campaign().playerHealth, 100) << "no damage once the player left";
    CampaignGame::exited = false;
}

TEST_F(PlayerYard, AKickPressedAgainWhileKickingIsIgnored) {
    Open();
    Animator* rigAnimator = Rig()->animator.get();
    P()->Kick();
    Frames(2);
    EXPECT_EQ(rigAnimator->GetCurrentStateName(), "PlayerKick");
    // A marker value: a kick that really starts sets the count to 0, as the end of this test
    // shows, so a 2 that survives means the second call was refused.
    P()->kickCount = 2;  // two limbs kicked so far
    // The animation's progress is the second proof: starting over would throw it back towards 0
    // instead of letting it grow.
    float t = rigAnimator->normalizedTime();
    P()->Kick();
    Frames(1);
    EXPECT_EQ(P()->kickCount, 2);
    EXPECT_GT(rigAnimator->normalizedTime(), t) << "the kick did not start over";

    // During the kick the player stands still and the kick collider comes on.
    bool colliderOn = false;
    float x0 = P()->gameObject()->position().x;
    Input::InjectKeyDown(Key::RightArrow);
    // The collider is on for just part of the kick, so any frame in which it is seen counts, while
    // the walk key is held to show that the player stays put.
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        colliderOn = colliderOn || Rig()->kickCollider->gameObject()->activeSelf();
    }
    EXPECT_TRUE(colliderOn);
    EXPECT_NEAR(P()->gameObject()->position().x, x0, 0.05f);
    Input::InjectKeyUp(Key::RightArrow);
    Frames(40);
    EXPECT_NE(rigAnimator->GetCurrentStateName(), "PlayerKick");
    EXPECT_FALSE(Rig()->kickCollider->gameObject()->activeSelf());
    P()->Kick();
    // Checked without stepping a frame: Kick itself clears the count.
    EXPECT_EQ(P()->kickCount, 0) << "a new kick starts counting again";
}

TEST_F(PlayerYard, SwapsSkipEmptyHolders) {
    // `before` brings the hands into the starting state, `action` is the swap under test, and
    // `inHand` is what must be held one frame later. An empty `before` starts from what the scene
    // put in hand.
    struct Case {
        const char* what;
        const char *primary, *secondary, *melee;
        std::function<void(Player&)> before;
        std::function<void(Player&)> action;
        const char* inHand;
    } cases[] = {
        {"only primary: swap keeps it",
         "M686",
         "",
         "FruitKnife",
         {},
         [](Player& p) { p.SwapWeapon(); },
         "M686"},
        {"only primary: swap from the melee takes it", "M686", "", "FruitKnife",
         [](Player& p) { p.SwapMeleeWeapon(); }, [](Player& p) { p.SwapWeapon(); }, "M686"},
        {"no primary: swap from the melee takes the secondary", "", "SuperShorty", "FruitKnife",
         [](Player& p) { p.SwapMeleeWeapon(); }, [](Player& p) { p.SwapWeapon(); }, "SuperShorty"},
        {"melee swap with the melee in hand", "M686", "SuperShorty", "FruitKnife",
         [](Player& p) { p.SwapMeleeWeapon(); }, [](Player& p) { p.SwapMeleeWeapon(); },
         "FruitKnife"},
        {"both firearms: swap goes to the secondary",
         "M686",
         "SuperShorty",
         "FruitKnife",
         {},
         [](Player& p) { p.SwapWeapon(); },
         "SuperShorty"},
        {"and back to the primary", "M686", "SuperShorty", "FruitKnife",
         [](Player& p) { p.SwapWeapon(); }, [](Player& p) { p.SwapWeapon(); }, "M686"},
        {"nothing changes hands while placing", "M686", "SuperShorty", "FruitKnife",
         [](Player& p) { p.isPlacingItem = true; }, [](Player& p) { p.SwapWeapon(); }, "M686"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is cleared and filled before Open, because the player takes its weapons from
        // it when the scene loads.
        DO::Reset();
        Carry(c.primary, c.secondary, c.melee);
        Open();
        if (c.before) c.before(*P());
        Frames(1);
        c.action(*P());
        Frames(1);
        EXPECT_EQ(InHand(), c.inHand);
        // What is not in hand hangs disabled on its holder.
        if (Weapon* p = P()->primaryWeapon.get(); p && p != P()->weapon.get())
            EXPECT_FALSE(p->enabled());
        // The old world must go before the next Open. Its assignment would otherwise build the new
        // world while the old one, with its own player, was still alive.
        world.reset();
    }
}

// The suit and the item in hand both enter the speed: 2 from the record plus 0.5 from the suit
// minus 25 / 10 for the rifle gives 0, which is raised to the floor of 1. The two templates extend
// real ones and replace just the values this sum needs.
TEST_F(PlayerYard, TheItemInHandSetsTheWalkingSpeed) {
    Open([](World& w) {
        w.content().AddTemplateText("Items/HeavyRifle",
                                    R"({ "name": "HeavyRifle", "extends": "Items/Rifle2",
                                         "components": [ { "type": "Item", "weight": 25 } ] })");
        w.content().AddTemplateText("Suits/QuickSuit",
                                    R"({ "name": "QuickSuit", "extends": "Suits/SurvivorSuit",
            "children": [ { "name": "Rig", "components": [ { "type": "PlayerBody", "speed": 0.5 } ] } ] })");
        DO::Campaign().playerSpeed = 2;
        DO::Campaign().suit = "QuickSuit";
        Carry("HeavyRifle", "M686", "FruitKnife");
    });
    EXPECT_EQ(InHand(), "HeavyRifle");
    EXPECT_FLOAT_EQ(P()->speed, 1) << "max(1, 2 + 0.5 - 25 / 10)";
    EXPECT_FLOAT_EQ(Rig()->animator->GetFloat("speed"), 1);
    P()->SwapMeleeWeapon();
    EXPECT_EQ(InHand(), "FruitKnife");
    // By the same sum a weight of 0 would give 2.5, so the 1 shows that the speed is kept and not
    // worked out again.
    EXPECT_FLOAT_EQ(P()->speed, 1) << "a weightless weapon leaves the speed as it was";
}

// Runs the placing steps by hand: set the flag, StartPlaceItem, a swap that must be refused, then
// EndPlaceItem, which clears the flag and gives back whatever was held before. The three cases
// cover each kind of item that can be in hand at the start.
TEST_F(PlayerYard, PlacingAToolPutsTheWeaponAwayAndTakesItBack) {
    struct Case {
        const char* what;
        const char* secondary;
        std::function<void(Player&)> take;
        const char* after;
    } cases[] = {
        {"melee in hand, no secondary", "", [](Player& p) { p.SwapMeleeWeapon(); }, "FruitKnife"},
        {"secondary in hand", "SuperShorty", [](Player& p) { p.SwapWeapon(); }, "SuperShorty"},
        {"primary in hand", "SuperShorty", [](Player&) {}, "M686"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DO::Reset();
        Carry("M686", c.secondary, "FruitKnife");
        Open();
        c.take(*P());
        Frames(1);
        P()->isPlacingItem = true;
        Rig()->StartPlaceItem();
        Frames(1);
        P()->SwapWeapon();  // refused while placing
        Rig()->EndPlaceItem();
        Frames(1);
        EXPECT_FALSE(P()->isPlacingItem);
        EXPECT_EQ(InHand(), c.after);
        // Null in the melee case, which has no firearm to look at.
        if (Weapon* w = P()->weapon.get()) {
            EXPECT_TRUE(w->enabled());
            ASSERT_NE(w->animator.get(), nullptr);
            EXPECT_TRUE(w->animator->enabled()) << "its animator runs again";
        }
        world.reset();
    }
}

TEST_F(PlayerYard, AThrownObjectLeavesTheLeftHandForwardOnThePlayersLane) {
    Open([](World& w) {
        // The tool carries its projectile as an inactive child, and "/Stone" points to that child.
        // Throwing makes a copy of it, so the tool keeps its pattern.
        w.content().AddTemplateText("Items/TestStone", R"({ "name": "TestStone",
            "components": [ { "type": "Tool", "thrownObject": "/Stone" } ],
            "children": [ { "name": "Stone", "active": false, "components": [
                { "type": "Rigidbody", "mass": 0.3 }, { "type": "CircleCollider", "radius": 0.06 },
                { "type": "ThownObject", "thownForce": 40, "destoryAfter": 5 } ] } ] })");
    });
    GameObject* stoneTool = world->Instantiate(world->content().LoadTemplate("Items/TestStone"));
    P()->placingTool = stoneTool->GetComponent<Tool>();
    P()->isPlacingItem = true;
    Vec3 hand = Rig()->leftHandJoint->position();
    // Called directly, without playing the throw animation, so the copy can be checked at the hand
    // before a frame has moved it.
    Rig()->ThownObject();
    // The search skips the tool's own child, which has the same component; what remains is the
    // thrown copy.
    GameObject* stone = nullptr;
    for (ThownObject* t : world->FindObjectsOfType<ThownObject>())
        if (t->gameObject() != stoneTool->Find("Stone")) stone = t->gameObject();
    ASSERT_NE(stone, nullptr);
    EXPECT_NEAR(stone->position().x, hand.x, 1e-4f);
    EXPECT_NEAR(stone->position().y, hand.y, 1e-4f);
    EXPECT_EQ(stone->layer(), P()->groundLayer);
    EXPECT_EQ(P()->groundLayer, Layers::NameToLayer("Body3")) << "the yard's player is on lane 3";
    Frames(5);
    Rigidbody* body = stone->GetComponent<Rigidbody>();
    EXPECT_GT(body->velocity().x, 0.5f) << "thrown toward the zombies";
}

// Health at 0 is noticed on the next frame. The rig then loses its animator, kick collider and
// left hand joint, and its bodies turn from kinematic to free ones on the player's lane layer, so
// they fall and come to rest there.
TEST_F(PlayerYard, DyingTurnsTheRigIntoARagdollOnTheLane) {
    Open();
    Rigidbody* chest = Rig()->gameObject()->Find("ChestRb")->GetComponent<Rigidbody>();
    // Taken while the character still stands, as the height to measure the fall against.
    float chestY = chest->gameObject()->position().y;
    DO::Campaign().playerHealth = 0;
    Frames(1);
    ASSERT_TRUE(P()->isDead);
    Frames(1);
    EXPECT_EQ(Rig()->animator.get(), nullptr) << "the animator is gone";
    EXPECT_FALSE(Rig()->ikManager->enabled());
    EXPECT_EQ(Rig()->kickCollider.get(), nullptr);
    EXPECT_EQ(Rig()->leftHandJoint.get(), nullptr);
    EXPECT_EQ(P()->weapon.get(), nullptr) << "the firearm in hand is dropped";
    for (auto& r : Rig()->rbs) {
        if (!r) continue;  // the kick collider's body went with it
        EXPECT_FALSE(r->IsKinematic()) << r->gameObject()->name();
        EXPECT_EQ(r->gameObject()->layer(), P()->groundLayer) << r->gameObject()->name();
    }
    // After 2.5 s the chest must lie between two bounds: at least 0.3 below its standing height,
    // and no more than 0.3 under the lane, which rules out falling through the street.
    Frames(150);
    EXPECT_LT(chest->gameObject()->position().y, chestY - 0.3f) << "the body falls";
    float lane = P()->gameObject()->position().y;
    EXPECT_GT(chest->gameObject()->position().y, lane - 0.3f) << "and rests on its lane";
    // Both calls now run on a rig without animator or kick collider; they must get through that
    // and leave the player dead.
    P()->Hurt(10);
    P()->Kick();
    EXPECT_TRUE(P()->isDead);
}

TEST_F(PlayerYard, ThePlaygroundPlayerLivesOnWithAnEmptyCampaignHealth) {
    Open();
    // The controller is in place before the health drops, with no frame between, so the player
    // does not see an empty health outside the playground.
    Controller(true);
    DO::Campaign().playerHealth = 0;
    Frames(2);
    EXPECT_FALSE(P()->isDead);
}

TEST_F(PlayerYard, KeyBindingsActOnlyWithAGameController) {
    Open();
    Input::InjectKeyDown(Key::Space);
    Frames(1);
    Input::InjectKeyUp(Key::Space);
    Frames(1);
    EXPECT_NE(Rig()->animator->GetCurrentStateName(), "PlayerKick") << "no controller, no kick";

    GameObject* o = world->CreateObject("Controller");
    // Added to an active object, unlike the one from the Controller helper, so after a frame it is
    // the CampaignGame instance and the keys work.
    auto* game = o->AddComponent<CampaignGame>();
    game->isPlayground = true;
    game->player = P();
    Frames(1);
    ASSERT_EQ(CampaignGame::Instance(), game);
    Input::InjectKeyDown(Key::Q);
    Frames(1);
    Input::InjectKeyUp(Key::Q);
    Frames(1);
    // No Carry here: the weapons are those of the fresh record.
    EXPECT_EQ(InHand(), "SuperShorty") << "Q swaps";
    Input::InjectKeyDown(Key::E);
    Frames(1);
    Input::InjectKeyUp(Key::E);
    EXPECT_EQ(InHand(), "FruitKnife") << "E takes the melee weapon";
    // Both keys go down in the same frame, and the kick must start with the two held together.
    Input::InjectKeyDown(Key::Space);
    Input::InjectKeyDown(Key::LeftControl);
    Frames(1);
    EXPECT_EQ(Rig()->animator->GetCurrentStateName(), "PlayerKick");
}

// An upper and a lower arm on a hinge limited to +-10 degrees, with the fix that puts them back
// to 30 and 20 degrees when the upper arm is inside the band between 60 and 300.
struct TangledArm {
    GameObject* upper;
    GameObject* lower;
    ArmJointFix* fix;
};

// Builds the arm from kinematic bodies, so it stays exactly as a test poses it and only the fix
// can move it. Without a rig the fix has no player to consult and judges by the angles alone.
TangledArm MakeArm(World& world, PlayerBody* rig = nullptr) {
    GameObject* upper = world.CreateObject("Upper");
    upper->AddComponent<Rigidbody>()->SetKinematic(true);
    GameObject* lower = world.CreateObject("Lower", upper);
    lower->SetLocalPosition(Vec3(0, -0.3f, 0));
    lower->AddComponent<Rigidbody>()->SetKinematic(true);
    auto* hinge = lower->AddComponent<HingeJoint>();
    hinge->connectedBody = upper->GetComponent<Rigidbody>();
    hinge->useLimits = true;
    hinge->lowerAngle = -10;
    hinge->upperAngle = 10;
    auto* fix = upper->AddComponent<ArmJointFix>();
    fix->upperArm = upper;
    fix->lowerArm = lower;
    fix->lowerArmJoint = hinge;
    fix->playerBody = rig;
    // The maximum is smaller than the minimum on purpose: the bad angles are those above 60 and
    // below 300. So 200 is bad, while 50 is good.
    fix->upperArmRotationMax = 60;
    fix->upperArmRotationMin = 300;
    fix->upperArmRotation = 30;
    fix->lowerArmRotation = 20;
    // Lets the components start with the arm at 0 degrees, outside the band, before a test bends
    // it.
    world.Frame(0.02f);
    return {upper, lower, fix};
}

TEST(ArmJointFix, SnapsATangledArmBackUnlessItIsGood) {
    World world;
    std::vector<std::string> errors;
    ASSERT_TRUE(Layers::Load(kContentFolder, errors));
    world.AddSystem<PhysicsSystem>();
    auto [upper, lower, fix] = MakeArm(world);

    upper->SetLocalRotation(200);  // inside the band between 60 and 300
    lower->SetLocalRotation(40);   // the hinge bent past its upper limit
    world.Frame(0.02f);            // the physics sees the pose
    world.Frame(0.02f);            // and the fix is scheduled
    EXPECT_TRUE(fix->invoked);
    EXPECT_FLOAT_EQ(upper->rotation(), 200) << "nothing moves before 0.05 s";
    // Four frames of 0.02 s make 0.08 s, enough to pass the 0.05 s wait.
    for (int i = 0; i < 4; ++i) world.Frame(0.02f);
    EXPECT_FALSE(fix->invoked);
    EXPECT_NEAR(std::remainder(upper->rotation() - 30, 360.0f), 0, 1e-3f);
    // Compared with rotation(), not localRotation(): the lower arm ends at 20 degrees in the
    // world, not at 30 + 20.
    EXPECT_NEAR(std::remainder(lower->rotation() - 20, 360.0f), 0, 1e-3f);

    upper->SetLocalRotation(50);  // outside the band: good whatever the hinge says
    lower->SetLocalRotation(120);
    world.Frame(0.02f);
    world.Frame(0.02f);
    EXPECT_FALSE(fix->invoked);
}

// The arm is let be while it is good for a reason of the player's: dead, reloading (also when
// the reload starts during the 0.05 s wait) or holding a ghost that is still being placed.
TEST(ArmJointFix, LeavesTheArmToThePlayersOwnReasons) {
    // `before` gives the player a reason ahead of the bad pose, `during` gives it once the fix is
    // already scheduled, so the reasons must be asked again when the wait ends.
    struct Case {
        const char* what;
        std::function<void(Player&, Weapon&, Tool&)> before;  // before the pose is seen
        std::function<void(Player&, Weapon&, Tool&)> during;  // within the 0.05 s wait
        bool snaps;
    } cases[] = {
        {"no reason: snapped", {}, {}, true},
        {"dead", [](Player& p, Weapon&, Tool&) { p.isDead = true; }, {}, false},
        {"reloading", [](Player&, Weapon& w, Tool&) { w.onReload = true; }, {}, false},
        {"the reload starts meanwhile",
         {},
         [](Player&, Weapon& w, Tool&) { w.onReload = true; },
         false},
        {"the firearm is not in hand",
         [](Player& p, Weapon& w, Tool&) {
             // The gun is reloading but the player no longer holds it. The fix goes by the weapon
             // in hand, so this reload does not protect the arm.
             w.onReload = true;
             p.weapon = nullptr;
         },
         {},
         true},
        {"a ghost being placed",
         [](Player& p, Weapon&, Tool& t) {
             t.onPlace = true;
             p.placingTool = &t;
         },
         {},
         false},
        {"a tool already set down",
         [](Player& p, Weapon&, Tool& t) {
             // A tool still referenced by the player is no reason in itself; its onPlace flag
             // decides.
             t.onPlace = false;
             p.placingTool = &t;
         },
         {},
         true},
    };
    std::vector<std::string> errors;
    ASSERT_TRUE(Layers::Load(kContentFolder, errors));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.AddSystem<PhysicsSystem>();
        GameObject* owner = world.CreateObject("Player");
        auto* player = owner->AddComponent<Player>();
        // Player, gun, tool and rig are disabled because there is no scene around them. They serve
        // as holders of the flags that the fix reads through the rig's player.
        player->SetEnabled(false);
        auto* gun = world.CreateObject("Gun")->AddComponent<Weapon>();
        gun->SetEnabled(false);
        player->weapon = gun;
        auto* tool = world.CreateObject("Crate")->AddComponent<Tool>();
        tool->SetEnabled(false);
        auto* rig = world.CreateObject("Rig")->AddComponent<PlayerBody>();
        rig->SetEnabled(false);
        rig->player = player;

        auto [upper, lower, fix] = MakeArm(world, rig);

        if (c.before) c.before(*player, *gun, *tool);
        upper->SetLocalRotation(200);  // inside the band between 60 and 300
        lower->SetLocalRotation(40);   // the hinge bent past its upper limit
        world.Frame(0.02f);
        world.Frame(0.02f);
        // At this point the fix is scheduled but its 0.05 s are not over, so a reason set here
        // arrives within the wait.
        if (c.during) c.during(*player, *gun, *tool);
        for (int i = 0; i < 4; ++i) world.Frame(0.02f);
        // One comparison serves both outcomes. A snapped upper arm is 0 from 30, while one left
        // alone at 200 is 170 away; the lower arm, left at 200 + 40 = 240, is 140 away from 20.
        EXPECT_EQ(std::fabs(std::remainder(upper->rotation() - 30, 360.0f)) < 1e-3f, c.snaps);
        EXPECT_EQ(std::fabs(std::remainder(lower->rotation() - 20, 360.0f)) < 1e-3f, c.snaps);
        EXPECT_FALSE(fix->invoked) << "no fix is left pending";
    }
}

}  // namespace
