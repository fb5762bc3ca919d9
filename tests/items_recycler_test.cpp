// The wrench's tool recycler in the real game scene: which placed tool it picks out, what a
// recycle gives back (the stock, the stage record, the bar's button and its count) and that only
// the tool picked out when the button was pressed is ever taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "campaign/item_bar.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "support/items_scene.h"
#include "tools/tool.h"
#include "tools/tool_recycler.h"
#include "weapons/melee_weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Opens the real scene, takes the wrench in hand, sets tools down beside the player and checks
// what its recycler picks out and what a recycle leaves in the stock, the stage record and the
// item bar. Carry writes the campaign model, so the tests call it before Open; Wrench and
// PlaceBeside need the player, so they come after. The looped tests share the static campaign data
// between rounds, so each round ends by dropping the world and then resetting that data.
class Recycler : public deadlanes::testing::ItemsScene {
  protected:
    void Carry() {
        CampaignModel& c = DO::Campaign();
        // With the record's stage empty, the tools a test places are the only ones it has to
        // account for; the last test relies on this when it expects no Tool at all to be left.
        c.stageItems.clear();
        // The stock is a plain list with one entry for each unit, so every item here is owned
        // exactly once. The counts expected after a recycle, 2 for success and 1 for failure,
        // start from this single unit.
        c.availableItems = {"M686",      "SuperShorty",  "Wrench", "SurvivorSuit",
                            "Roadblock", "SpikeBarrier", "Grenade"};
        c.primaryWeapon = "M686";
        c.secondaryWeapon = "SuperShorty";
        c.meleeWeapon = "Wrench";
        c.playerHealth = c.playerMaxHealth = 1e6f;
    }
    // The wrench taken in hand.
    ToolRecycler* Wrench() {
        // The swap takes time, so the weapon is read only after a short wait. A missing melee
        // weapon gives null, and the callers stop on that with ASSERT_NE.
        P()->SwapMeleeWeapon();
        Seconds(0.3f);
        MeleeWeapon* melee = P()->meleeWeapon.get();
        EXPECT_NE(melee, nullptr);
        return melee ? melee->gameObject()->GetComponent<ToolRecycler>() : nullptr;
    }
    // A tool of the street, placed `dx` beside the player, with its stage entry.
    Tool* PlaceBeside(const std::string& name, float dx) {
        // This goes round the item bar, so nothing is taken from the stock. A placed SpikeBarrier
        // therefore stands beside the one still owned, and giving it back makes two.
        Vec3 p = P()->gameObject()->position();
        GameObject* t = world->content().LoadTemplate("Tools/" + name);
        EXPECT_NE(t, nullptr) << name;
        GameObject* o = world->Instantiate(t, Vec3(p.x + dx, p.y + 0.1f, 0), 0);
        o->SetActive(true);
        Tool* tool = o->GetComponent<Tool>();
        tool->Placed();
        // The entry is written by hand at the spot where the tool stands, since the bar's confirm
        // step was not used. Without it the later checks that the entry has gone would pass for
        // nothing.
        DO::Campaign().stageItems.push_back({name, Vec2(p.x + dx, p.y + 0.1f), ""});
        return tool;
    }
    int Owned(const std::string& name) {
        auto& owned = DO::Campaign().availableItems;
        return static_cast<int>(std::count(owned.begin(), owned.end(), name));
    }
    bool HasStageEntry(const std::string& name) {
        auto& stage = DO::Campaign().stageItems;
        return std::any_of(stage.begin(), stage.end(),
                           [&](const StageItem& s) { return s.name == name; });
    }
    std::string CountOn(const std::string& button) {
        GameObject* b = Button(button);
        GameObject* count = b ? b->Find("Count") : nullptr;
        auto* text = count ? count->GetComponent<ui::Text>() : nullptr;
        // A missing button or label yields a text no count can equal, so the comparison fails with
        // a readable message instead of a null access.
        return text ? text->text : "(no button)";
    }
    static bool ButtonShown(ToolRecycler& r) {
        ui::Canvas* c = r.buttonUiInstance.get();
        // The canvas may not exist yet or may exist but be switched off; both count as hidden.
        return c && c->enabled();
    }
};

}  // namespace

// With DEADLANES_SHOT_DIR set, an offscreen picture of the flashing tool under its button is
// written there.
TEST_F(Recycler, PicksTheNearerPlacedToolFlashesItAndNothingWhileAGhostIsHeld) {
    Carry();
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    Open(shotDir ? RenderBackend::Offscreen : RenderBackend::None);
    ToolRecycler* r = Wrench();
    ASSERT_NE(r, nullptr);
    // The roadblock is 0.3 away on one side and the barrier 0.1 on the other, so the pick has to
    // go by distance without regard to side.
    Tool* far = PlaceBeside("Roadblock", 0.3f);
    Tool* near = PlaceBeside("SpikeBarrier", -0.1f);
    Seconds(0.3f);
    EXPECT_EQ(r->selectedTool.get(), near);
    ASSERT_TRUE(ButtonShown(*r));
    Vec3 at = r->buttonUiInstance->gameObject()->position();
    EXPECT_NEAR(at.x, near->RecyclePosition().x, 1e-4f) << "the button floats over it";
    EXPECT_EQ(r->buttonUiInstance->sortingOrder, 100);
    bool flashed = false;
    // The flash comes and goes, so half a second is sampled frame by frame and one hit is enough.
    // White has equal green and red, so it can't pass the 0.05 margin.
    for (int i = 0; i < 30; ++i) {
        Seconds(1 / 60.0f);
        for (auto& s : r->selectedToolSprites) flashed |= s && s->color.g > s->color.r + 0.05f;
    }
    EXPECT_TRUE(flashed) << "its sprites take the flash colour";
    if (shotDir) {
        Seconds(0.4f);
        std::string path = std::string(shotDir) + "/recycle-button.png";
        EXPECT_TRUE(WriteScreenshot(path)) << path;
    }

    ItemBar::ChoosePlaceTools(*Game(), Button("Roadblock"));  // a ghost in hand
    Seconds(0.2f);
    EXPECT_EQ(r->selectedTool.get(), nullptr);
    EXPECT_FALSE(ButtonShown(*r));
    for (SpriteRenderer* s : near->gameObject()->GetComponentsInChildren<SpriteRenderer>(true))
        EXPECT_EQ(s->color.g, 1) << "back to white";
    EXPECT_NE(far, nullptr);
}

TEST_F(Recycler, ASuccessfulRecycleGivesTheItemBackWithItsButtonAndCount) {
    // Both barrier rows go from one owned to two. The last row renames a roadblock to
    // Turret(Clone) with one Turret already in stock, and still expects 1 afterwards.
    const struct {
        const char* what;
        const char* tool;
        bool dropButton;  // its button left the bar (as a dead turret's does)
        const char* objectName;
        std::vector<std::string> extraOwned;
        int ownedAfter;
    } cases[] = {
        {"a spike barrier", "SpikeBarrier", false, nullptr, {}, 2},
        {"a barrier whose button is gone", "SpikeBarrier", true, nullptr, {}, 2},
        {"a turret beside an unplaced one", "Roadblock", false, "Turret(Clone)", {"Turret"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Carry();
        for (auto& n : c.extraOwned) DO::Campaign().availableItems.push_back(n);
        Open();
        ToolRecycler* r = Wrench();
        ASSERT_NE(r, nullptr);
        // A rate of 1 makes success certain, so the outcome doesn't hang on a random draw.
        r->recycleRate = 1;
        Tool* tool = PlaceBeside(c.tool, 0.1f);
        if (c.objectName) tool->gameObject()->SetName(c.objectName);
        // Read after the renaming and before the recycle, because the tool object is gone by the
        // time the stock is checked.
        const std::string name = tool->ItemName();
        // The count check below then also proves that the button came back: without it CountOn
        // would return "(no button)" and not "2".
        if (c.dropButton) world->DestroyImmediate(Button(c.tool));
        Ref<GameObject> ref(tool->gameObject());
        Seconds(0.2f);
        ASSERT_EQ(r->selectedTool.get(), tool);
        r->Uninstall();
        EXPECT_TRUE(P()->isPlacingItem) << "the player bends down";
        // The two waits bracket the end of the recycle: the tool must survive 2.0 seconds and be
        // gone by 2.5.
        Seconds(2.0f);
        EXPECT_TRUE(ref) << "still there during the wait";
        Seconds(0.5f);
        EXPECT_FALSE(ref);
        EXPECT_EQ(Owned(name), c.ownedAfter);
        // The entry was stored under the template's name, so in the renamed case the Roadblock
        // entry has to go although the object is called Turret(Clone).
        EXPECT_FALSE(HasStageEntry(c.tool));
        if (!c.objectName) EXPECT_EQ(CountOn(c.tool), std::to_string(c.ownedAfter));
        world.reset();
        DO::Reset();
    }
}

// While the player bends down the wrench comes back into the hand and picks out whatever is
// nearest then; the recycle still takes the tool it was pressed for, or nothing once that one
// is gone.
TEST_F(Recycler, OnlyTheToolPressedForIsTakenAndAToolLostMeanwhileGivesNothing) {
    for (bool destroyMeanwhile : {false, true}) {
        SCOPED_TRACE(destroyMeanwhile ? "pressed tool destroyed during the wait" : "pick moved");
        Carry();
        Open();
        ToolRecycler* r = Wrench();
        ASSERT_NE(r, nullptr);
        r->recycleRate = 1;
        // The pressed tool is 0.05 away and the other 0.6, so the first pick is certain. Once the
        // player steps 0.6 to the right, the other is at its feet and the pressed one 0.55 behind.
        Tool* pressed = PlaceBeside("SpikeBarrier", 0.05f);
        Tool* other = PlaceBeside("Roadblock", 0.6f);
        Ref<GameObject> pressedRef(pressed->gameObject()), otherRef(other->gameObject());
        Seconds(0.2f);
        ASSERT_EQ(r->selectedTool.get(), pressed);
        r->Uninstall();
        r->Uninstall();  // a second press while bending down changes nothing
        // The steps are timed to fall inside the wait: the loss at 1.2 seconds and the new pick by
        // 1.8, before the recycle ends; the last 0.7 brings it to 2.5, past the end.
        Seconds(1.2f);
        if (destroyMeanwhile) world->Destroy(pressed->gameObject());
        Vec3 p = P()->gameObject()->position();
        P()->gameObject()->SetPosition(Vec3(p.x + 0.6f, p.y, p.z));  // it steps to the other
        Seconds(0.6f);
        ASSERT_EQ(r->selectedTool.get(), other) << "the wrench is back and picks out the other";
        Seconds(0.7f);
        EXPECT_TRUE(otherRef) << "the tool picked out later stays";
        EXPECT_TRUE(HasStageEntry("Roadblock"));
        EXPECT_EQ(Owned("Roadblock"), 1);
        EXPECT_FALSE(pressedRef);
        // A tool destroyed during the wait adds nothing to the single unit in stock; otherwise the
        // pressed one comes back and makes two.
        EXPECT_EQ(Owned("SpikeBarrier"), destroyMeanwhile ? 1 : 2);
        world.reset();
        DO::Reset();
    }
}

TEST_F(Recycler, AFailedRecycleBreaksTheToolAndGivesNothingBack) {
    Carry();
    Open();
    ToolRecycler* r = Wrench();
    ASSERT_NE(r, nullptr);
    r->recycleRate = 0;
    Random::Seed(1);  // a draw above 0
    Tool* tool = PlaceBeside("SpikeBarrier", 0.1f);
    Ref<GameObject> ref(tool->gameObject());
    Seconds(0.2f);
    r->Uninstall();
    Seconds(2.5f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Owned("SpikeBarrier"), 1) << "the unit placed is lost";
    EXPECT_FALSE(HasStageEntry("SpikeBarrier"));
    // Placing did not touch the stock, so the label still shows the one unit that was never set
    // down.
    EXPECT_EQ(CountOn("SpikeBarrier"), "1");
}

// The floating button answers a click on it, the key F and the pad's View (Back) button.
TEST_F(Recycler, TheButtonIsPressedByAClickTheKeyFOrThePad) {
    enum Way { Click, KeyF, Pad };
    for (Way way : {Click, KeyF, Pad}) {
        SCOPED_TRACE(way == Click ? "click" : way == KeyF ? "F" : "pad");
        Carry();
        Open();
        ToolRecycler* r = Wrench();
        ASSERT_NE(r, nullptr);
        r->recycleRate = 1;
        Tool* tool = PlaceBeside("SpikeBarrier", 0.1f);
        Seconds(0.3f);
        ASSERT_TRUE(ButtonShown(*r));
        if (way == Click) {
            GameObject* button = r->buttonUiInstance->gameObject()->Find("Button");
            ASSERT_NE(button, nullptr);
            // The click goes to the button's place on the screen, worked out from its layout, so
            // it passes through the same hit test as a real pointer. Press and release are split
            // by a short wait so that frames see both.
            Vec2 s = button->GetComponent<ui::RectTransform>()->screenRect().center();
            Input::InjectMouse(s, 1);
            Seconds(0.05f);
            Input::InjectMouse(s, 0);
        } else if (way == KeyF) {
            Input::InjectKeyDown(Key::F);
            Seconds(0.05f);
            Input::InjectKeyUp(Key::F);
        } else {
            // The pad has to be connected before its button counts. Input is reached through
            // static calls and not through the world, so the pad is disconnected by hand at the
            // end of the round.
            Input::InjectGamepadConnected(true);
            Input::InjectGamepadButton(GamepadButton::Back, true);
            Seconds(0.05f);
            Input::InjectGamepadButton(GamepadButton::Back, false);
        }
        Seconds(0.1f);
        // Checked early in the wait: the recycle is running and its button already hidden, while
        // the tool is given back only after the longer wait below.
        EXPECT_TRUE(r->Recycling()) << "pressed";
        EXPECT_FALSE(ButtonShown(*r));
        Seconds(2.4f);
        EXPECT_EQ(Owned("SpikeBarrier"), 2);
        EXPECT_EQ(world->FindObjectsOfType<Tool>().size(), 0u) << tool;
        Input::InjectGamepadConnected(false);
        world.reset();
        DO::Reset();
    }
}
