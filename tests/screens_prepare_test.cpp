// The prepare screen on its real scene: the list per slot, the first companion chosen by itself,
// equipping and its refusals, weapons on turrets left out, the day's tip, and the start of the day
// entering the game scene once.
#include <gtest/gtest.h>

#include "campaign/campaign_prepare.h"
#include "campaign/load_campaign_game.h"
#include "engine/core/component.h"
#include "engine/core/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/alert.h"
#include "support/screen_scene.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

// Counts how often the stand-in game scene was entered.
class GameSceneEntry : public engine::Component {
    DL_COMPONENT(GameSceneEntry)
  public:
    // The count is static because the component that raises it belongs to the scene and cannot be
    // reached from a test that has not seen it created. It also survives from test to test, so
    // SetUp sets it back to zero.
    static inline int entered = 0;
    void OnCreated() override { ++entered; }
};
// Registration lets the scene text in SetUp create the component by its type name.
DL_REGISTER_COMPONENT(GameSceneEntry, void)

class PrepareScreen : public ScreenScene {
  protected:
    void SetUp() override {
        ScreenScene::SetUp();
        // Unlike a plain stub, this scene holds the counting component, so a second load of it can
        // be noticed.
        world->content().AddSceneText(
            "CampaignGame",
            R"({"objects": [{"name": "Game", "components": [{"type": "GameSceneEntry"}]}]})");
        Stub("Main");
        GameSceneEntry::entered = 0;
        // The title differs from the template's name, so the tests can tell the name kept in the
        // record (TestDog) from the label on the slot (Rex).
        world->content().AddTemplateText("Items/TestDog", R"({"name": "TestDog",
          "components": [{"type": "Item", "title": "Rex", "itemType": 5, "cost": 900}]})");
    }
    void OpenWith(const CampaignModel& c) {
        // The given record goes straight to the file and the scene is opened from there. A test
        // can call this repeatedly to start over with another record.
        SaveLoad::SaveString("Campaign", c.ToJson());
        Forget();
        Open("CampaignPrepare");
    }
    CampaignPrepare* Screen() { return Get<CampaignPrepare>("Screen"); }
    engine::GameObject* Slot(const std::string& name) { return Obj("Screen/Slots/" + name); }
    std::string SlotName(const std::string& slot) {
        return Get<engine::ui::Text>("Screen/Slots/" + slot + "/Name")->GetText();
    }
    engine::GameObject* Row(const std::string& name) {
        // An entry can be empty, so it is checked before its name is read. The result is null when
        // no row has that name.
        for (auto& r : Screen()->rows())
            if (r.get() && r->name() == name) return r.get();
        return nullptr;
    }
    std::vector<std::string> ShownRows() {
        std::vector<std::string> out;
        // Rows for all the owned kinds exist from the start, and opening a list switches on those
        // that suit the slot. The active ones are therefore the visible list, in their order.
        for (auto& r : Screen()->rows())
            if (r.get() && r->activeSelf()) out.push_back(r->name());
        return out;
    }
    // The list is opened and closed through its canvas, not by switching the object off.
    bool ListOpen() { return Get<engine::ui::Canvas>("Screen/ItemList")->enabled(); }
    std::string AlertText() {
        Alert* a = Alert::Instance();
        // An empty string means that no alert is on the screen, so a test can also use it to check
        // that none appeared.
        return a && a->IsShown() ? a->message->GetText() : "";
    }
};

}  // namespace

TEST_F(PrepareScreen, TheFirstOwnedCompanionIsChosenByItself) {
    CampaignModel c;
    c.availableItems.push_back("TestDog");
    OpenWith(c);
    EXPECT_EQ(DO::Campaign().pet, "TestDog");
    EXPECT_TRUE(Slot("Pet")->activeSelf());
    EXPECT_EQ(SlotName("Pet"), "Rex");
}

// The tip of the day and the list of owned items fit the screen from four by three to twenty by
// nine, the tip's star too (panels of a fixed width ran off both sides of a 1024x768 screen).
TEST_F(PrepareScreen, TheTipAndTheListFitTheScreenAtEveryShape) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2400, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Screen::SetSize(w, h);
        OpenWith(CampaignModel{});
        Screen()->OpenItemList(Slot("PrimaryWeapon"));
        // One frame passes after the list opens, so that the layout is settled before its
        // rectangles are read.
        Frames(1);
        for (const char* path :
             {"Screen/TipPanel", "Screen/TipPanel/Icon", "Screen/ItemList/Panel"}) {
            const engine::ui::Rect r =
                Obj(path)->GetComponent<engine::ui::RectTransform>()->screenRect();
            EXPECT_GE(r.x, 0) << path;
            EXPECT_LE(r.xMax(), static_cast<float>(w)) << path;
        }
    }
    // The size is static and this fixture has no TearDown of its own, so the usual shape is put
    // back here.
    engine::Screen::SetSize(1280, 720);
}

TEST_F(PrepareScreen, WithoutACompanionThePetSlotIsNotShown) {
    OpenWith(CampaignModel{});
    // "Init" is the value the record keeps while no companion has been chosen; it is not the name
    // of an item.
    EXPECT_EQ(DO::Campaign().pet, "Init");
    EXPECT_FALSE(Slot("Pet")->activeSelf());
}

TEST_F(PrepareScreen, EachSlotListsItsKindAndEquippingTheSecondaryAsPrimaryEmptiesIt) {
    OpenWith(CampaignModel{});  // M686, SuperShorty, FruitKnife, SurvivorSuit, Roadblock, Grenade
    Screen()->OpenItemList(Slot("PrimaryWeapon"));
    EXPECT_TRUE(ListOpen());
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"M686", "SuperShorty"}));
    Screen()->OpenItemList(Slot("MeleeWeapon"));
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"FruitKnife"}));
    Screen()->OpenItemList(Slot("CombatSuit"));
    EXPECT_EQ(ShownRows(), (std::vector<std::string>{"SurvivorSuit"}));

    Screen()->OpenItemList(Slot("PrimaryWeapon"));
    // Equip is told only the row, so the slot comes from the OpenItemList call before it. Since
    // equipping closes the list, it must be opened again for each change.
    Screen()->Equip(Row("SuperShorty"));
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(DO::Campaign().primaryWeapon, "SuperShorty");
    // An item can sit in one weapon slot at a time. Moving SuperShorty to the primary slot clears
    // the secondary one, and the M686 it replaces is not swapped across.
    EXPECT_EQ(DO::Campaign().secondaryWeapon, "");
    EXPECT_EQ(SlotName("SecondaryWeapon"), engine::Localization::Translate("SecondaryWeapon", "?"))
        << "an empty slot shows its own label";

    Screen()->OpenItemList(Slot("SecondaryWeapon"));
    Screen()->Equip(Row("SuperShorty"));
    EXPECT_EQ(DO::Campaign().secondaryWeapon, "SuperShorty");
    EXPECT_EQ(DO::Campaign().primaryWeapon, "") << "the same the other way round";
}

TEST_F(PrepareScreen, UnequipEmptiesTheSlotButNeverTheSuit) {
    OpenWith(CampaignModel{});
    Screen()->OpenItemList(Slot("MeleeWeapon"));
    // Like Equip, this acts on the slot whose list was opened last.
    Screen()->Unequip();
    EXPECT_EQ(DO::Campaign().meleeWeapon, "");
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(AlertText(), "");

    Screen()->OpenItemList(Slot("CombatSuit"));
    Screen()->Unequip();
    EXPECT_EQ(DO::Campaign().suit, "SurvivorSuit");
    EXPECT_EQ(AlertText(), engine::Localization::Translate("UnequipSuitAlert", "?"));
}

TEST_F(PrepareScreen, WeaponsOnTurretsAndUnknownNamesAreNotListed) {
    CampaignModel c;
    c.availableItems = {"M686", "MAC11", "", "NoSuchItem", "MAC11", "FruitKnife"};
    // One MAC11 stands on a turret, yet both copies in availableItems must be left out, because
    // the match is by name. The empty and the unknown name give no row either, so two of the six
    // entries remain.
    c.stageItems.push_back(StageItem{"Turret", {3, -1}, "MAC11"});
    OpenWith(c);
    std::vector<std::string> names;
    // All rows are read here, shown or not, because no list has been opened.
    for (auto& r : Screen()->rows()) names.push_back(r->name());
    EXPECT_EQ(names, (std::vector<std::string>{"M686", "FruitKnife"}));
}

TEST_F(PrepareScreen, TheLastTipRepeatsAfterTheLastDayThatHasOne) {
    struct Case {
        int day;
        const char* tip;
    } cases[] = {{1, "Tip1"}, {4, "Tip4"}, {10, "Tip10"}, {12, "Tip10"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        CampaignModel m;
        m.day = c.day;
        OpenWith(m);
        engine::GameObject* tips = Obj("Screen/TipPanel/Tips");
        // The table relies on there being ten tips: day 12 has none of its own and falls back to
        // Tip10.
        ASSERT_EQ(tips->childCount(), 10u);
        std::vector<std::string> shown;
        for (auto* t : tips->children())
            if (t->activeSelf()) shown.push_back(t->name());
        // Comparing the whole list also proves that the other nine tips are switched off.
        EXPECT_EQ(shown, std::vector<std::string>{c.tip});
        EXPECT_EQ(Screen()->dayTips.get(), tips->Find(c.tip));
    }
}

TEST_F(PrepareScreen, StartingWithoutAnyWeaponIsRefused) {
    CampaignModel c;
    c.primaryWeapon = c.secondaryWeapon = c.meleeWeapon = "";
    OpenWith(c);
    Screen()->Finish();
    EXPECT_EQ(AlertText(), engine::Localization::Translate("NoWeaponAlert", "?"));
    // A load that was started by mistake gets a second to finish before the scene is checked.
    Seconds(1);
    EXPECT_EQ(world->activeScene(), "CampaignPrepare");
    EXPECT_FALSE(Obj("Screen/DayCanvas")->activeSelf());
}

TEST_F(PrepareScreen, StartSavesTheChoicesAndEntersTheGameSceneOnce) {
    CampaignModel c;
    c.day = 5;
    OpenWith(c);
    Screen()->OpenItemList(Slot("PrimaryWeapon"));
    Screen()->Equip(Row("SuperShorty"));
    Screen()->Finish();
    Screen()->Finish();  // a second press while loading
    EXPECT_TRUE(Obj("Screen/DayCanvas")->activeInHierarchy());
    Frames(1);
    EXPECT_EQ(Get<engine::ui::Text>("Screen/DayCanvas/Day")->GetText(), "Day 5");
    // The choice is read from disk because the game scene is a new scene, and the equipped weapon
    // has to be saved before it opens.
    EXPECT_EQ(CampaignOnDisk().primaryWeapon, "SuperShorty");
    EXPECT_EQ(NextScene(), "CampaignGame");
    // If the second press had queued another load, it would arrive after the first. This extra
    // second gives it time to raise the count to 2.
    Seconds(1);
    EXPECT_EQ(GameSceneEntry::entered, 1);
}
