// The smartwatch: its three texts, and the watch screen of the game scene opened from the bar,
// following the player's hands and closed again, in English and German.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "engine/core/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "player/player_body.h"
#include "support/game_scene.h"
#include "tools/tool.h"
#include "weapons/smartwatch.h"

using namespace engine;
using namespace deadlanes;

namespace {

// Fixture whose helpers find the running game afresh on each call through
// CampaignGame::Instance(), so OpenWithWatch must come first. Nothing they return may be kept past
// world.reset().
class Watch : public deadlanes::testing::GameScene {
  protected:
    void OpenWithWatch(const std::string& language, RenderBackend render = RenderBackend::None,
                       int width = 1280, int height = 720) {
        // The record is cleared and then filled before the scene loads, so nothing carries over
        // from an earlier pass. 92 of 120 is 76.67 percent, which makes the watch's rounding
        // visible as 77.
        DO::Reset();
        CampaignModel& c = DO::Campaign();
        c.availableItems.push_back("Smartwatch");
        c.playerHealth = 92;
        c.playerMaxHealth = 120;
        EngineOptions o;
        o.contentFolder = deadlanes::testing::kContentFolder;
        o.language = language;
        o.render = render;
        o.width = width;
        o.height = height;
        world = deadlanes::testing::MakeHeadlessWorld(o);
        // Inside this class Screen() is also a method, but a name before :: is looked up among
        // types and namespaces only, so this still reaches the engine's Screen.
        Screen::SetSize(width, height);
        // Fatal assertions need a function returning void, and a failure here leaves this helper,
        // not the test that called it.
        ASSERT_TRUE(world->LoadSceneNow("CampaignGame"));
        for (auto& e : world->content().errors()) ADD_FAILURE() << e;
        Frames(3);
    }
    GameObject* Screen() { return CampaignGame::Instance()->smartwatch.get(); }
    GameObject* BarButton() { return CampaignGame::Instance()->itemListView->Find("Smartwatch"); }
    // The row is the object's name in the scene, not its translated label: "Health" reads
    // Face/Case/Screen/Health/Value in both languages.
    std::string Shown(const char* row) {
        return Screen()
            ->Find(std::string("Face/Case/Screen/") + row + "/Value")
            ->GetComponent<ui::Text>()
            ->text;
    }
};

}  // namespace

TEST(SmartwatchTexts, PercentagesOverTheirFiguresAndDashesWhereThereIsNothing) {
    // The share comes from the unrounded health while the figure below it rounds up: 91.2 of 120
    // is 76 percent, although the 92 shown would give 77. A share of 3/8, 37.5 percent, rounds to
    // 38. A maximum of zero gives dashes instead of a division. The cast on the null picks the
    // overload that takes a player.
    const struct {
        const char* what;
        std::string shown, expected;
    } cases[] = {
        {"health", Smartwatch::HealthText(92, 120), "77%\n<size=\"20\">92/120</size>"},
        {"health rounds up", Smartwatch::HealthText(91.2f, 120), "76%\n<size=\"20\">92/120</size>"},
        {"health below 0", Smartwatch::HealthText(-4, 120), "0%\n<size=\"20\">0/120</size>"},
        {"armour", Smartwatch::ArmorText(30, 60), "50%\n<size=\"20\">30/60</size>"},
        {"armour used up", Smartwatch::ArmorText(0, 60), "0%\n<size=\"20\">0/60</size>"},
        {"no armour", Smartwatch::ArmorText(0, 0), "--"},
        {"rounds, a share below 1", Smartwatch::CapacityText(3, 8), "38%\n<size=\"20\">3/8</size>"},
        {"a full magazine", Smartwatch::CapacityText(8, 8), "100%\n<size=\"20\">8/8</size>"},
        {"a gun that holds no rounds", Smartwatch::CapacityText(5, 0), "--"},
        {"nothing in hand", Smartwatch::CapacityText(static_cast<const Player*>(nullptr)), "--"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

// The bar's button opens the watch; it reads the record and the hands (the revolver's rounds,
// then "--" with the knife), the survivor suit's missing armour shows "--", and the close control
// hides it. With DEADLANES_SHOT_DIR set, pictures at 1280x720 and 2400x1080 go there.
TEST_F(Watch, TheBarButtonOpensTheWatchWhichFollowsTheHandsAndCloses) {
    const char* shotDir = std::getenv("DEADLANES_SHOT_DIR");
    const struct {
        const char* language;
        const char* health;
        const char* label;
    } cases[] = {{"en", "77%\n<size=\"20\">92/120</size>", "HEALTH"},
                 {"de", "77 %\n<size=\"20\">92/120</size>", "GESUNDHEIT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        OpenWithWatch(c.language);
        ASSERT_NE(BarButton(), nullptr) << "an owned watch has a bar button";
        EXPECT_EQ(BarButton()->Find("Count")->GetComponent<ui::Text>()->text, "") << "no count";
        ASSERT_NE(Screen(), nullptr);
        EXPECT_FALSE(Screen()->activeSelf()) << "closed at the start";
        // The same call that starts placing a tool opens the watch instead, so placingTool has to
        // stay empty afterwards.
        ItemBar::ChoosePlaceTools(*CampaignGame::Instance(), BarButton());
        Frames(2);
        ASSERT_TRUE(Screen()->activeSelf());
        EXPECT_EQ(Player::Instance()->placingTool.get(), nullptr) << "nothing to place";
        EXPECT_EQ(Shown("Health"), c.health);
        EXPECT_EQ(Shown("Armor"), "--");
        // Wrapping "en" in a std::string compares the text; two bare const char pointers would
        // compare addresses.
        EXPECT_EQ(Shown("Ammo"), c.language == std::string("en")
                                     ? "100%\n<size=\"20\">6/6</size>"
                                     : "100 %\n<size=\"20\">6/6</size>");
        EXPECT_EQ(Screen()->Find("Face/Case/Screen/Health/Label")->GetComponent<ui::Text>()->text,
                  c.label);
        // The watch stays open through the swap, so the dashes show that it rereads the hands
        // without being reopened.
        Player::Instance()->SwapMeleeWeapon();
        Frames(20);
        EXPECT_EQ(Shown("Ammo"), "--") << "a melee weapon in hand";
        Screen()->Find("Face/Close")->GetComponent<ui::Button>()->Press();
        Frames(1);
        EXPECT_FALSE(Screen()->activeSelf()) << "closed";
        world.reset();
    }
    // A plain return, not a skip, because the checks above have already run and count without
    // pictures.
    if (!shotDir) return;
    for (const auto& c : cases)
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}}) {
            OpenWithWatch(c.language, RenderBackend::Offscreen, w, h);
            // Armour is set after the scene has loaded and before the watch opens, so the picture
            // has a share to show: 45 of 60 is 75 percent.
            Player::Instance()->body->armor = 45;
            Player::Instance()->body->baseArmor = 60;
            ItemBar::ChoosePlaceTools(*CampaignGame::Instance(), BarButton());
            Frames(3);
            std::string path = std::string(shotDir) + "/smartwatch-" + c.language + "-" +
                               std::to_string(w) + "x" + std::to_string(h) + ".png";
            // A picture that fails to write is reported without ending the loop, so the other
            // languages and sizes still get theirs.
            EXPECT_TRUE(WriteScreenshot(path)) << path;
            world.reset();
        }
}
