// The item bar of the game scene: one button per owned tool with its count, red once none is
// left; hot-key labels on throwable tools only, 1 to 9; the playground's bar of everything ever
// owned; a refused confirm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/item_bar.h"
#include "engine/audio/audio_source.h"
#include "engine/core/content.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/items_scene.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Drives the item bar of an opened game scene and checks its buttons, the tool being placed and
// the saved models behind them. Each test first fills the models, then calls Open, and reads the
// bar from the children of itemListView. A tool is placed in two steps: choosing it makes a ghost
// beside the player, and confirming sets that ghost down, takes one from the owned items and adds
// one to the stage. The steps need time between them, so helpers and tests let the scene run after
// each.
class ItemBarTest : public deadlanes::testing::ItemsScene {
  protected:
    std::string Text(GameObject* button, const char* child) {
        GameObject* c = button ? button->Find(child) : nullptr;
        auto* t = c ? c->GetComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Unlike Text, this needs a button that exists and has an Image child.
    Color ImageColor(GameObject* button) {
        return button->Find("Image")->GetComponent<ui::Image>()->color;
    }
    // Names come in the order of the children, so comparing the lists also checks the order of the
    // bar.
    std::vector<std::string> BarNames() {
        std::vector<std::string> names;
        for (GameObject* b : Game()->itemListView->children()) names.push_back(b->name());
        return names;
    }
    // The list holds one entry per copy owned, so three roadblocks are three equal names.
    int Owned(const std::string& name) {
        int n = 0;
        for (auto& i : DO::Campaign().availableItems) n += i == name;
        return n;
    }
    // Chooses and confirms the button's tool where the player stands, then lets the
    // place-item animation run out.
    void PlaceHere(const std::string& name, Vec2 at) {
        // The player is moved first because the tool goes down at a fixed offset from where he
        // stands.
        P()->rb->SetPosition(at);
        Seconds(0.05f);
        ItemBar::ChoosePlaceTools(*Game(), Button(name));
        Seconds(0.05f);
        ItemBar::ConfirmPlaceTools(*Game());
        Seconds(1.2f);
    }
};

// Only pure, opaque red counts; white fails on green and blue.
bool IsRed(Color c) {
    return c.r == 1 && c.g == 0 && c.b == 0 && c.a == 1;
}

}  // namespace

TEST_F(ItemBarTest, ThreeRoadblocksShareOneButtonThatTurnsRedWithTheLast) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    // The two guns, the knife and the suit are owned as well but get no button, so the bar is
    // expected to hold the roadblock alone.
    c.availableItems = {"M686",      "SuperShorty", "FruitKnife", "SurvivorSuit",
                        "Roadblock", "Roadblock",   "Roadblock"};
    c.playerHealth = c.playerMaxHealth = 1e6f;
    Open();
    EXPECT_EQ(BarNames(), std::vector<std::string>{"Roadblock"});
    GameObject* button = Button("Roadblock");
    EXPECT_EQ(Text(button, "Count"), "3");
    EXPECT_FALSE(IsRed(ImageColor(button)));

    PlaceHere("Roadblock", Vec2(-4, -1.434f));
    EXPECT_EQ(Text(button, "Count"), "2");
    EXPECT_EQ(Owned("Roadblock"), 2);
    ASSERT_EQ(c.stageItems.size(), 1u);
    EXPECT_NEAR(c.stageItems[0].pos.x, -4 + ItemBar::kGhostOffsetX, 0.02f) << "beside the player";
    EXPECT_NEAR(c.stageItems[0].pos.y, -1.434f + ItemBar::kGhostOffsetY, 0.02f);

    // Each roadblock gets a spot of its own, since a ghost that overlaps a placed one cannot be
    // set down.
    PlaceHere("Roadblock", Vec2(-3, -1.71f));
    PlaceHere("Roadblock", Vec2(-2, -1.99f));
    // The button stays in the bar at zero instead of disappearing; only its count and colour
    // change.
    EXPECT_EQ(Text(button, "Count"), "0");
    EXPECT_TRUE(IsRed(ImageColor(button)));
    EXPECT_EQ(c.stageItems.size(), 3u);
    int placed = 0;
    // Counts the tools in the scene whose placed flag is set, to match them with the three entries
    // in the model.
    for (Tool* t : world->FindObjectsOfType<Tool>()) placed += t->placed;
    EXPECT_EQ(placed, 3);

    // With none left, choosing it again makes no ghost and changes nothing.
    ItemBar::ChoosePlaceTools(*Game(), button);
    EXPECT_EQ(P()->placingTool.get(), nullptr);
    EXPECT_EQ(Game()->placingToolItemButtonView.get(), nullptr);
    EXPECT_EQ(c.stageItems.size(), 3u);
}

TEST_F(ItemBarTest, HotKeysLabelThrowableToolsOnlyFromOneToNine) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Roadblock"};
    // Eleven throwables of descending priority, the placed roadblock among them by priority.
    Open(RenderBackend::None, [&](World& w) {
        // The callback adds the templates and the owned names before the bar is read. Priorities
        // fall from 999 for TestThrow1 to 989 for TestThrow11, which fixes the order of the
        // throwables.
        for (int i = 1; i <= 11; ++i) {
            std::string name = "TestThrow" + std::to_string(i);
            w.content().AddTemplateText("Items/" + name, R"({ "name": ")" + name +
                                                             R"(", "components": [ { "type": "Item",
                    "itemType": 3, "template": "Tools/Grenade", "inGamePriority": )" +
                                                             std::to_string(1000 - i) + " } ] }");
            DO::Campaign().availableItems.push_back(name);
        }
    });
    std::vector<std::string> names = BarNames();
    // Eleven throwables and the roadblock make twelve; the guns, the knife and the suit again add
    // nothing.
    ASSERT_EQ(names.size(), 12u);
    for (size_t i = 0; i < names.size(); ++i) {
        GameObject* button = Button(names[i]);
        bool throwable = names[i] != "Roadblock";
        // The expected label is the position in the bar, counted from 1. That works because the
        // roadblock comes last and so shifts no throwable.
        int n = static_cast<int>(i) + 1;
        SCOPED_TRACE(names[i]);
        // Throwables 10 and 11 go without a label just as the roadblock does, as there are only
        // nine hot keys.
        if (throwable && n <= 9) {
            EXPECT_TRUE(button->Find("HotKey")->activeSelf());
            EXPECT_EQ(Text(button, "HotKey/Text"), std::to_string(n));
        } else {
            EXPECT_FALSE(button->Find("HotKey")->activeSelf());
        }
    }
    EXPECT_EQ(names.back(), "Roadblock") << "lowest priority last";
}

TEST_F(ItemBarTest, PlaygroundOffersEverythingEverOwnedWithoutCountsAndSavesEachPlacing) {
    // Roadblock is listed twice but gives one button, while the gun, the breakfast and the gold
    // give none. That leaves three tools.
    DO::Player().reachedItems = {"M686",    "Roadblock", "Roadblock", "ClaymoreMine",
                                 "Grenade", "Breakfast", "Gold250"};
    DO::Campaign().availableItems = {"M686"};  // the campaign's list plays no part
    Open(RenderBackend::None, {}, "PlaygroundGame");
    ASSERT_TRUE(Game()->isPlayground);
    // A bar of fewer than 4 ends with the hint that leads to the campaign.
    EXPECT_EQ(BarNames(), (std::vector<std::string>{"Grenade", "Roadblock", "ClaymoreMine",
                                                    "PlaygroundToolsTips(Clone)"}));
    for (GameObject* b : Game()->itemListView->children())
        if (b->name() != "PlaygroundToolsTips(Clone)") EXPECT_EQ(Text(b, "Count"), "");

    PlaceHere("Roadblock", Vec2(-4, -1.434f));
    PlaceHere("Roadblock", Vec2(-3, -1.434f));
    EXPECT_EQ(DO::Playground().stageItems.size(), 2u) << "the playground never runs out";
    // The empty check comes first, so the first entry is read only when there is one.
    EXPECT_TRUE(DO::Campaign().stageItems.empty() ||
                DO::Campaign().stageItems[0].name == "ClaymoreMine")
        << "the campaign's stage is untouched";
    // The test saves nothing itself, so the two roadblocks found after the reset must have been
    // written by the placings.
    DO::Reset();  // what is on disk
    EXPECT_EQ(DO::Playground().stageItems.size(), 2u) << "saved at once";
}

TEST_F(ItemBarTest, ConfirmOnABlockedSpotIsRefusedAndTheGhostStays) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    // Two roadblocks are needed: one to block the spot and one to try on it.
    c.availableItems = {"M686",         "SuperShorty", "FruitKnife",
                        "SurvivorSuit", "Roadblock",   "Roadblock"};
    Open();
    PlaceHere("Roadblock", Vec2(-4, -1.434f));
    ASSERT_EQ(c.stageItems.size(), 1u);
    // A second one right on top of the first.
    P()->rb->SetPosition(Vec2(-4, -1.434f));
    Seconds(0.05f);
    ItemBar::ChoosePlaceTools(*Game(), Button("Roadblock"));
    Seconds(0.1f);
    Tool* ghost = P()->placingTool.get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->placeable) << "it overlaps the placed roadblock";
    ItemBar::ConfirmPlaceTools(*Game());
    // Time passes before the checks, so a placing that had been accepted by mistake would show in
    // the model.
    Seconds(0.1f);
    EXPECT_EQ(P()->placingTool.get(), ghost) << "the ghost waits for another spot";
    EXPECT_EQ(c.stageItems.size(), 1u);
    EXPECT_EQ(Owned("Roadblock"), 1);
    // Giving up removes the ghost, brings the tool list back and hides the confirm view, without
    // using up the roadblock.
    ItemBar::CancelPlaceTools(*Game());
    Seconds(0.05f);
    EXPECT_EQ(P()->placingTool.get(), nullptr);
    EXPECT_TRUE(Game()->toolsView->activeSelf());
    EXPECT_FALSE(Game()->toolsConfirmView->activeSelf());
}

TEST_F(ItemBarTest, ConfirmDuringAReloadIsRefusedAloudAndWaitsForItsEnd) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    c.availableItems = {"M686", "SuperShorty", "FruitKnife", "SurvivorSuit", "Roadblock"};
    c.playerHealth = c.playerMaxHealth = 1e6f;
    Open();
    P()->rb->SetPosition(Vec2(-4, -1.434f));
    Seconds(0.05f);
    ItemBar::ChoosePlaceTools(*Game(), Button("Roadblock"));
    Seconds(0.05f);
    Tool* ghost = P()->placingTool.get();
    ASSERT_NE(ghost, nullptr);
    // The spot itself must be free, so that the reload is the only reason left to refuse.
    ASSERT_TRUE(ghost->placeable);
    Weapon* gun = P()->weapon.get();
    ASSERT_NE(gun, nullptr);
    gun->Reload();
    ASSERT_TRUE(gun->onReload);

    auto* confirm = Game()->toolsConfirmView->Find("Confirm")->GetComponent<ui::Button>();
    AudioSource* sound = Game()->audioSource.get();
    size_t shots = sound->oneShotCount();
    // The sound count is compared straight after this call, with no frame between, so the fail
    // sound has to start within the call itself.
    ItemBar::ConfirmPlaceTools(*Game());
    EXPECT_EQ(sound->oneShotCount(), shots + 1) << "the fail sound, as for a blocked spot";
    EXPECT_FALSE(confirm->interactable) << "the confirm button waits for the reload";
    Seconds(0.1f);
    EXPECT_EQ(P()->placingTool.get(), ghost) << "the ghost stays for another try";
    EXPECT_TRUE(Game()->toolsConfirmView->activeSelf());
    EXPECT_TRUE(c.stageItems.empty());
    EXPECT_EQ(Owned("Roadblock"), 1);

    // Waits in small steps for the reload to end, for at most 300 / 60 = 5 s; the assert below
    // fails the test if it is still going on then.
    for (int i = 0; i < 300 && gun->onReload; ++i) Seconds(1 / 60.0f);
    ASSERT_FALSE(gun->onReload);
    Seconds(0.05f);
    EXPECT_TRUE(confirm->interactable) << "the reload is over";
    // Goes through the button and not through ConfirmPlaceTools, which also shows that the button
    // is wired to the placing.
    confirm->Press();
    Seconds(1.2f);
    ASSERT_EQ(c.stageItems.size(), 1u);
    EXPECT_EQ(Owned("Roadblock"), 0);
}

TEST_F(ItemBarTest, PlacingByKeyboardMouseAndPad) {
    CampaignModel& c = DO::Campaign();
    c.stageItems.clear();
    c.availableItems = {"M686",      "SuperShorty", "FruitKnife",   "SurvivorSuit",
                        "Roadblock", "Roadblock",   "ClaymoreMine", "ClaymoreMine"};
    c.playerHealth = c.playerMaxHealth = 1e6f;
    Open();
    // The key is held for a moment and then released, because a key that stays down would not
    // count as a new press the next time.
    auto press = [&](Key key) {
        Input::InjectKeyDown(key);
        Seconds(0.05f);
        Input::InjectKeyUp(key);
        Seconds(0.05f);
    };
    auto pad = [&](GamepadButton b) {
        Input::InjectGamepadButton(b, true);
        Seconds(0.05f);
        Input::InjectGamepadButton(b, false);
        Seconds(0.05f);
    };
    // Gives "" both when there is no tool in hand and when the one in hand is not being placed.
    auto ghostName = [&]() -> std::string {
        Tool* t = P()->placingTool.get();
        return t && t->onPlace ? t->gameObject()->name() : "";
    };
    P()->rb->SetPosition(Vec2(-4, -1.434f));
    Seconds(0.05f);

    press(Key::T);
    EXPECT_EQ(ghostName(), "Roadblock(Clone)") << "T picks the first tool";
    press(Key::T);
    EXPECT_EQ(ghostName(), "ClaymoreMine(Clone)") << "and then the next";
    press(Key::Backspace);
    EXPECT_EQ(ghostName(), "");
    // After Backspace the choice starts over at the first tool, so this sets down a Roadblock and
    // not the mine shown before.
    press(Key::T);
    press(Key::Return);
    Seconds(1.2f);
    ASSERT_EQ(c.stageItems.size(), 1u);
    EXPECT_EQ(c.stageItems[0].name, "Roadblock");

    // A left click on the street sets the tool down.
    P()->rb->SetPosition(Vec2(-2, -1.71f));
    Seconds(0.05f);
    press(Key::T);
    ASSERT_NE(ghostName(), "");
    Vec2 street(640, 420);
    // Press and release are injected with time between them, so the click spans several frames as
    // a real one would.
    Input::InjectMouse(street, 1);
    Seconds(0.05f);
    Input::InjectMouse(street, 0);
    Seconds(1.2f);
    EXPECT_EQ(c.stageItems.size(), 2u);

    // A pad: the left shoulder picks, D-pad down gives up, D-pad up sets down.
    Input::InjectGamepadConnected(true);
    P()->rb->SetPosition(Vec2(0, -1.99f));
    Seconds(0.05f);
    pad(GamepadButton::LeftShoulder);
    EXPECT_NE(ghostName(), "");
    pad(GamepadButton::DpadDown);
    EXPECT_EQ(ghostName(), "");
    pad(GamepadButton::LeftShoulder);
    pad(GamepadButton::DpadUp);
    Seconds(1.2f);
    EXPECT_EQ(c.stageItems.size(), 3u);
    // Input is shared by the whole program, so the pad is unplugged again at the end.
    Input::InjectGamepadConnected(false);
}
