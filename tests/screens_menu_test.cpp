// The main menu on its real scene: the continue button, the new-campaign question with the day,
// naming that leads into the campaign, where continue goes, the first start's bookkeeping and the
// stream of zombies behind the menu, and a layout where nothing covers anything on narrow and wide
// screens.
#include <gtest/gtest.h>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "data/config.h"
#include "engine/audio/audio_source.h"
#include "engine/core/screen.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app_services.h"
#include "engine/platform/prefs.h"
#include "engine/text/localization.h"
#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "frontend/main_menu.h"
#include "support/screen_scene.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

class MenuScreen : public ScreenScene {
  protected:
    void SetUp() override {
        ScreenScene::SetUp();
        // These are the scenes that the menu's buttons lead to. The tests check only which one is
        // entered, so stubs stand in for the real content.
        for (const char* s : {"CampaignGame", "CampaignPrepare", "CampaignShop", "PlaygroundGame"})
            Stub(s);
    }
    void TearDown() override {
        ScreenScene::TearDown();
        // The screen size is static and outlives the fixture. Without this reset, the last shape
        // of the layout test would carry over into whichever test runs next.
        engine::Screen::SetSize(1280, 720);
    }
    MainMenu* Menu() { return Get<MainMenu>("Menu"); }
    // The whole parent chain counts: a button that is active itself is still not shown when its
    // view is switched off. A null object also counts as not shown.
    bool Shown(const std::string& path) {
        engine::GameObject* o = Obj(path);
        return o && o->activeInHierarchy();
    }
};

}  // namespace

TEST_F(MenuScreen, ContinueButtonOnlyOnceTheFirstDayIsFinished) {
    struct Case {
        int day;
        bool dayFinish;
        bool shown;
    } cases[] = {{1, false, false}, {1, true, true}, {2, false, true}, {9, true, true}};
    // Only the unfinished first day hides the button. Day 2 shows it even when unfinished, since
    // day 1 must be over by then. Each case is saved and the scene opened anew, so the button is
    // set from that case's record.
    for (const Case& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + (c.dayFinish ? " finished" : ""));
        DO::Campaign().day = c.day;
        DO::Campaign().dayFinish = c.dayFinish;
        SaveCampaign();
        Forget();
        Open("Main");
        EXPECT_EQ(Shown("Menu/MenuView/Buttons/Continue"), c.shown);
    }
}

TEST_F(MenuScreen, FirstStartMarksThePlayerAndCollectsOwnedItems) {
    DO::Campaign().availableItems.push_back("Axe");
    DO::Campaign().availableItems.push_back("BrandNewThing");
    SaveCampaign();
    Forget();
    Open("Main");
    // Nothing is called between Open and this read, so opening the menu must do the bookkeeping
    // and also save it.
    PlayerModel saved = PlayerOnDisk();
    EXPECT_TRUE(saved.initialized);
    EXPECT_EQ(std::count(saved.reachedItems.begin(), saved.reachedItems.end(), "Axe"), 1)
        << "an item already reached is not added twice";
    // New items are appended, so the one not reached before is found at the end.
    EXPECT_EQ(saved.reachedItems.back(), "BrandNewThing");
    EXPECT_EQ(Get<engine::ui::Text>("Menu/Version")->GetText(), "v" + engine::AppVersion());
}

TEST_F(MenuScreen, NewCampaignAsksWithTheDayWhenIncomeIsUnderWay) {
    // The player needs a name here, because a nameless one is sent to the naming form instead of
    // the question.
    DO::Player().playerName = "Rita";
    SavePlayer();
    DO::Campaign().day = 6;
    DO::Campaign().totalIncome = 900;
    SaveCampaign();
    Forget();
    Open("Main");
    Menu()->NewCampaign();
    ASSERT_TRUE(Shown("Menu/ConfirmView"));
    std::string question = Get<engine::ui::Text>("Menu/ConfirmView/Text")->GetText();
    EXPECT_NE(question.find("day 6"), std::string::npos) << "[" << question << "]";
    // The day must replace the placeholder in the translated text, not be added beside it.
    EXPECT_EQ(question.find("{day}"), std::string::npos);
    EXPECT_EQ(DO::Campaign().day, 6) << "nothing is thrown away before the answer";

    Menu()->CloseConfirm();
    EXPECT_FALSE(Shown("Menu/ConfirmView"));
    // The question is opened a second time because its text has already been filled in once.
    // Filling it again must not depend on a placeholder that the first pass used up.
    Menu()->NewCampaign();
    EXPECT_NE(Get<engine::ui::Text>("Menu/ConfirmView/Text")->GetText().find("day 6"),
              std::string::npos)
        << "asked again, the question still shows the day";

    Menu()->NewCampaignConfirmed();
    EXPECT_EQ(NextScene(), "CampaignGame");
    EXPECT_EQ(DO::Campaign().day, 1);
    EXPECT_EQ(DO::Campaign().totalIncome, 0);
    // Day 1 and the zero income above are read from memory. On disk there is no campaign at all at
    // this point, so the new one has not been saved yet.
    EXPECT_FALSE(SaveLoad::Exists("Campaign")) << "the old campaign's file is gone";
}

TEST_F(MenuScreen, ANamelessPlayerNamesHimselfAndGoesStraightIntoTheCampaign) {
    Open("Main");
    // No name has been saved, so the same call that asks for confirmation elsewhere opens the
    // naming form here.
    Menu()->NewCampaign();
    ASSERT_TRUE(Shown("Menu/NamingView"));
    EXPECT_FALSE(Shown("Menu/MenuView"));

    // An empty name is refused: the field says why, nothing is saved, the form stays.
    auto* field = Get<engine::ui::InputField>("Menu/NamingView/Box/NameInput");
    field->SetText("");
    Menu()->ChangeName();
    // The reason is shown through the placeholder, so the field's own text can stay empty for the
    // next attempt.
    EXPECT_EQ(field->placeholder->GetText(), engine::Localization::Translate("CannotEmpty", "?"));
    EXPECT_EQ(PlayerOnDisk().playerName, "");
    EXPECT_TRUE(Shown("Menu/NamingView"));

    field->SetText("Ana");
    Menu()->ChangeName();
    EXPECT_EQ(PlayerOnDisk().playerName, "Ana");
    EXPECT_EQ(Get<engine::ui::Text>("Menu/MenuView/NamePlate/Name")->GetText(), "Ana");
    // ChangeName goes on into the campaign because NewCampaign opened the form. When Naming opens
    // it directly, the same call returns to the menu, so the menu has to remember which way the
    // form was reached.
    EXPECT_EQ(NextScene(), "CampaignGame");
}

TEST_F(MenuScreen, RenamingOutsideANewCampaignReturnsToTheMenu) {
    DO::Player().playerName = "Old";
    SavePlayer();
    Forget();
    Open("Main");
    Menu()->Naming();
    auto* field = Get<engine::ui::InputField>("Menu/NamingView/Box/NameInput");
    // The form starts with the current name, so the player edits it instead of typing it again.
    EXPECT_EQ(field->text, "Old");
    field->SetText("New");
    Menu()->ChangeName();
    EXPECT_TRUE(Shown("Menu/MenuView"));
    EXPECT_FALSE(Shown("Menu/NamingView"));
    EXPECT_EQ(PlayerOnDisk().playerName, "New");
    // A scene change may take some frames to happen. Waiting 30 of them gives a wrongly requested
    // one time to show before the active scene is checked.
    Frames(30);
    EXPECT_EQ(world->activeScene(), "Main");
}

TEST_F(MenuScreen, ContinueGoesToTheShopOnlyWhenTheDayIsDoneAndShoppingIsNot) {
    struct Case {
        bool dayFinish, dayShoppingFinish;
        const char* scene;
    } cases[] = {{false, false, "CampaignPrepare"},
                 {true, false, "CampaignShop"},
                 {true, true, "CampaignPrepare"},
                 {false, true, "CampaignPrepare"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.dayFinish ? " dayFinish" : "") +
                     (c.dayShoppingFinish ? " dayShoppingFinish" : ""));
        DO::Campaign().day = 3;
        SaveCampaign();
        Forget();
        Open("Main");
        // The file decides, not what is in memory: continue reads the record again.
        CampaignModel onDisk = DO::Campaign();
        // The flags are set on a copy and written straight to the file, so the live record keeps
        // its old values. In the second case memory still holds the unfinished day of the first,
        // and a menu that trusted it would go to CampaignPrepare instead of CampaignShop.
        onDisk.dayFinish = c.dayFinish;
        onDisk.dayShoppingFinish = c.dayShoppingFinish;
        SaveLoad::SaveString("Campaign", onDisk.ToJson());
        Menu()->ContinueCampaign();
        EXPECT_EQ(NextScene(), c.scene);
    }
}

TEST_F(MenuScreen, BackgroundZombiesComeAtTheirRateAndWalkLeft) {
    // This walker has no gravity, so it keeps to its line, and its speedDeviation of 1 leaves the
    // speed as given. That is why the velocity can be compared with exactly 1.5 further down.
    world->content().AddTemplateText("Zombies/MenuWalker", R"({"name": "MenuWalker",
      "components": [{"type": "Rigidbody", "gravityScale": 0}, {"type": "CircleCollider", "radius": 0.2},
                     {"type": "AudioSource", "playOnAwake": false},
                     {"type": "Body", "speed": 1.5, "audioSource": "/"},
                     {"type": "Zombie", "body": "/", "rb": "/", "speed": 1.5, "speedDeviation": 1}]})");
    Open("Main");
    MainMenu* menu = Menu();
    menu->zombie = world->content().LoadTemplate("Zombies/MenuWalker")->GetComponent<Zombie>();
    // The rate is per minute, so 30 means one launch every 60 / 30 = 2 seconds.
    menu->zombiePreMin = 30;
    const float start = world->time();
    // The launch clock is set to the present, so that launches fall at 2, 4, 6, 8 and 10 seconds
    // from here. The extra 0.1 s below makes sure the fifth one is included.
    menu->lastZombieLaunchTime = start;
    Seconds(10.1f);
    EXPECT_EQ(menu->zombies.size(), 5u) << "one every 2 seconds";
    // Calling front() on an empty list is undefined, so the test has to stop here if nothing was
    // launched.
    ASSERT_FALSE(menu->zombies.empty());
    Zombie* z = menu->zombies.front().get();
    EXPECT_NEAR(z->rb->velocity().x, -1.5f, 1e-3f);
    // The first walker sets off after about 2 seconds and has some 8.1 seconds left. At 1.5 units
    // a second that is about 12 units to the left, well past the 8 required.
    EXPECT_LT(z->gameObject()->position().x, Obj("ZombieLauncher")->position().x - 8);
    EXPECT_NEAR(z->body->audioSource->volume, 0.1f, 1e-6f);
}

TEST_F(MenuScreen, MoreGamesRemembersTheLinkItOpened) {
    Open("Main");
    Menu()->MoreGame();
    // The fallback "unset" tells a link that was never stored from one that was stored empty.
    EXPECT_EQ(engine::Prefs::GetString("urlMoreGameClicked", "unset"), Config::urlMoreGame());
}

TEST_F(MenuScreen, WalkersLeaveThroughTheMenusExitAndAreRemoved) {
    Open("Main");
    MainMenu* menu = Menu();
    ASSERT_TRUE(menu->zombie.get()) << "the scene's background zombie";
    Seconds(45);
    const size_t alive = menu->zombies.size();
    // With zombiePreMin at 60, the 45 seconds launch 45 walkers, so fewer than 30 may still be
    // alive. The lower bound of more than 3 keeps the test from passing when hardly any were
    // launched.
    const size_t launched = static_cast<size_t>(45 * menu->zombiePreMin / 60);
    EXPECT_GT(alive, 3u);
    EXPECT_LT(alive, launched * 2 / 3) << "the first ones have left the screen";
    // With one a second at their walking speed, only those still crossing the street are alive.
    Seconds(30);
    // If the exit removed nobody, another 30 seconds at one a second would add about 30 walkers.
    // The margin of 3 only covers the chance of where the launches and exits fall.
    EXPECT_LE(menu->zombies.size(), alive + 3) << "the exit removes them as fast as they come";
}

namespace {

// What a piece of the menu covers on the screen: a text's letters where it has them (a title box
// may be wider than its word), else the piece's rectangle.
engine::ui::Rect Covered(engine::GameObject* o) {
    auto* rt = o->GetComponent<engine::ui::RectTransform>();
    engine::ui::Rect r = rt->screenRect();
    auto* text = o->GetComponent<engine::ui::Text>();
    if (!text) return r;
    // The box is measured in pixels but Layout takes its width and height in units, so both are
    // divided by ppu. The size it returns is used in pixels again.
    const float ppu = rt->canvas()->pixelsPerUnit();
    const engine::ui::TextLayoutResult& l = text->Layout(r.width / ppu, ppu, r.height / ppu);
    engine::Vec2 f = engine::ui::Text::AlignmentFactors(text->alignment);
    // The space left over in the box is shared out by the alignment. In a box 200 wide, letters 80
    // wide with a factor of 0.5 start 60 from its left edge. The vertical factor is turned round:
    // 1 puts the letters at r.y, and 0 at the opposite side of the box.
    return {r.x + (r.width - l.width) * f.x, r.y + (r.height - l.height) * (1 - f.y), l.width,
            l.height};
}

}  // namespace

TEST_F(MenuScreen, NothingCoversAnythingFromFourByThreeToTwentyByNine) {
    // With a campaign under way the column is at its tallest (continue is shown).
    DO::Campaign().day = 3;
    // The campaign and the player are saved once, before the loops. Each pass calls Forget and
    // opens the menu again from these same files.
    SaveCampaign();
    // The long name puts the name plate under the most strain, as it grows towards its neighbours.
    DO::Player().playerName = "Somebody With A Long Name";
    SavePlayer();
    const std::vector<std::string> pieces = {"Menu/MenuView/Title",
                                             "Menu/MenuView/Subtitle",
                                             "Menu/MenuView/NamePlate",
                                             "Menu/MenuView/SettingsButton",
                                             "Menu/MenuView/SoundButton",
                                             "Menu/MenuView/Buttons/NewCampaign",
                                             "Menu/MenuView/Buttons/Continue",
                                             "Menu/MenuView/Buttons/Playground",
                                             "Menu/MenuView/Buttons/Links",
                                             "Menu/MenuView/Buttons/Quit",
                                             "Menu/Version"};
    for (const char* lang : {"en", "de"}) {
        for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2400, 1080}}) {
            SCOPED_TRACE(std::string(lang) + " at " + std::to_string(w) + "x" + std::to_string(h));
            // Size and language are set before Open, so the scene is built in the shape and
            // language being tested.
            engine::Screen::SetSize(w, h);
            engine::Localization::SetLanguage(lang);
            Forget();
            Open("Main");
            std::vector<std::pair<std::string, engine::ui::Rect>> covered;
            for (const std::string& path : pieces) {
                // A hidden piece would make the overlap checks meaningless, so it ends the test
                // instead of being skipped.
                ASSERT_TRUE(Shown(path)) << path;
                engine::ui::Rect r = Covered(Obj(path));
                EXPECT_GE(r.x, 0) << path;
                EXPECT_GE(r.y, 0) << path;
                EXPECT_LE(r.xMax(), w) << path;
                EXPECT_LE(r.yMax(), h) << path;
                // Each piece is compared with those placed before it, so every pair is checked
                // once: 55 pairs for the 11 pieces, in each language and shape.
                for (const auto& [other, o] : covered) {
                    engine::ui::Rect both = r.Intersect(o);
                    // Two pieces overlap only if their common area is more than half a pixel in
                    // both directions. A shared strip of 200 x 0.4 px is just edges touching after
                    // rounding and passes.
                    EXPECT_TRUE(both.width <= 0.5f || both.height <= 0.5f)
                        << path << " covers " << other << " by " << both.width << "x" << both.height
                        << " px";
                }
                covered.emplace_back(path, r);
            }
        }
    }
}
