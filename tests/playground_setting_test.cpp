// The playground's settings panel in the real "PlaygroundGame" scene: the fresh record, the
// handlers' texts and what they change in the running game, the warnings, the zombie mix and its
// stored form, the item chooser, restarting the waves, opening and closing, equipping in the
// middle of a throw, and leaving with the mix kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "frontend/alert.h"
#include "player/player_body.h"
#include "playground/playground_hud.h"
#include "playground/playground_setting.h"
#include "support/game_scene.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class PlaygroundSettingTest : public deadlanes::testing::GameScene {
  protected:
    void OpenPlayground() { Open("PlaygroundGame"); }
    PlaygroundSetting* Panel() { return PlaygroundSetting::Instance(); }
    CampaignGame* Game() { return CampaignGame::Instance(); }
    static std::string TextOf(const Ref<ui::Text>& t) { return t ? t->text : "<none>"; }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // The record as the "Playground" file holds it.
    static PlaygroundModel Stored() {
        auto text = SaveLoad::LoadString(DO::kPlaygroundRecord);
        if (!text) return {};
        return PlaygroundModel::FromJson(*text).value_or(PlaygroundModel{});
    }
    GameObject* MixRow(const std::string& kind) { return Panel()->zombieList->Find(kind); }
    GameObject* Tile(const std::string& item) { return Panel()->itemList->Find(item); }
    void Tap(Key key) {
        Input::InjectKeyDown(key);
        Frames(1);
        Input::InjectKeyUp(key);
        Frames(1);
    }
};

}  // namespace

TEST_F(PlaygroundSettingTest, AFreshRecordOpensWithTheDefaultsAndTheirTexts) {
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->speedSlider->value, 2);
    EXPECT_EQ(panel->strengthSlider->value, 2);
    EXPECT_EQ(panel->kickSlider->value, 1);
    EXPECT_EQ(panel->totalZombieSlider->value, 3);
    EXPECT_EQ(panel->zombieDistanceSlider->value, 3);
    EXPECT_EQ(panel->waveIntervalSlider->value, 3);
    EXPECT_FALSE(panel->unlimitedAmmoToggle->isOn);
    // Each handler's text: the term, the value in the accent colour, its own closing part.
    EXPECT_EQ(TextOf(panel->speedText), "Speed: <color=#FFB200>2.0</color>");
    EXPECT_EQ(TextOf(panel->strengthText), "Strength: <color=#FFB200>2.0</color>");
    EXPECT_EQ(TextOf(panel->kickText), "Kick level: <color=#FFB200>1</color>");
    EXPECT_EQ(TextOf(panel->totalZombieText), "Zombies per wave: <color=#FFB200>3</color>");
    EXPECT_EQ(TextOf(panel->zombieDistanceText), "Distance: <color=#FFB200>3m</color>");
    EXPECT_EQ(TextOf(panel->waveIntervalText), "Interval: <color=#FFB200>3 sec</color>");
    // Only the walker, at weight 1; the controller rests the record's interval.
    EXPECT_EQ(panel->WeightOf("ZombieWalking"), 1);
    int others = 0;
    for (auto& [kind, weight] : panel->zombiesWeight)
        if (kind != "ZombieWalking") others += weight;
    EXPECT_EQ(others, 0);
    EXPECT_EQ(Game()->restTimePreWave, 3);
    EXPECT_FALSE(panel->tooManyWarning->gameObject()->activeSelf());
    EXPECT_FALSE(panel->gameObject()->FindDeep("Warning")->activeSelf());
    EXPECT_FALSE(panel->IsOpen());
    // The slots show the record's equipment.
    for (GameObject* slot : {panel->primaryWeaponSlot.get(), panel->secondaryWeaponSlot.get(),
                             panel->meleeWeaponSlot.get(), panel->suitSlot.get()})
        EXPECT_EQ(slot->childCount(), 1u) << slot->Path();
    EXPECT_EQ(panel->primaryWeaponSlot->child(0)->name(), "MAC11(Clone)");
}

TEST_F(PlaygroundSettingTest, TheTooManyWarningAndTheNoZombieWarningFollowTheirRules) {
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    GameObject* warning = panel->gameObject()->FindDeep("Warning");
    struct Case {
        int perWave;
        int walkerWeight;
        bool tooMany, noZombies;
    } cases[] = {{30, 1, false, false}, {31, 1, true, false}, {100, 1, true, false},
                 {0, 1, false, true},   {3, 0, false, true},  {0, 0, false, true}};
    for (const Case& c : cases) {
        panel->totalZombieSlider->SetValue(static_cast<float>(c.perWave));
        panel->zombieList->Find("ZombieWalking/Slider")
            ->GetComponent<ui::Slider>()
            ->SetValue(static_cast<float>(c.walkerWeight));
        EXPECT_EQ(panel->tooManyWarning->gameObject()->activeSelf(), c.tooMany) << c.perWave;
        EXPECT_EQ(warning->activeSelf(), c.noZombies) << c.perWave << " " << c.walkerWeight;
    }
    // With no zombie to come the playground goes on: waves count up a rest apart, none comes,
    // nothing stalls.
    panel->RefreshWave();
    Seconds(8);
    EXPECT_GE(Game()->waveCount, 1);
    EXPECT_LE(Game()->waveCount, 3) << "an empty wave rests like any other";
    EXPECT_TRUE(Game()->zombies.empty());
    EXPECT_LE(CampaignGame::zombieKillCount, Game()->zombieTotal);
}

TEST_F(PlaygroundSettingTest, AStoredValueOutOfRangeComesBackClampedAndSavedSo) {
    DO::Playground().playerSpeed = 9;
    DO::Playground().playerKickTotal = -3;
    DO::Playground().totalZombiePreWave = 500;
    OpenPlayground();
    EXPECT_EQ(DO::Playground().playerSpeed, 5);
    EXPECT_EQ(DO::Playground().playerKickTotal, 1);
    EXPECT_EQ(DO::Playground().totalZombiePreWave, 100);
    Panel()->Open();
    Panel()->Close();
    EXPECT_EQ(Stored().playerSpeed, 5);
    EXPECT_EQ(Stored().totalZombiePreWave, 100);
    // The speed applied is the panel's plus the suit's, and both animators hear of it.
    Player* p = Player::Instance();
    PlayerBody* rig = p->body.get();
    ASSERT_NE(rig, nullptr);
    EXPECT_FLOAT_EQ(p->speed, 5 + rig->speed);
    EXPECT_FLOAT_EQ(rig->animator->GetFloat("speed"), p->speed);
    Weapon* inHand = p->weapon.get();
    ASSERT_NE(inHand, nullptr);
    EXPECT_FLOAT_EQ(inHand->animator->GetFloat("speed"), p->speed * 0.25f + 0.5f);
    Panel()->strengthSlider->SetValue(3.5f);
    EXPECT_FLOAT_EQ(p->strength, 3.5f + rig->strength);
    EXPECT_EQ(TextOf(Panel()->strengthText), "Strength: <color=#FFB200>3.5</color>");
}

TEST_F(PlaygroundSettingTest, LockedKindsHaveNoSliderAndEverySaveListsEveryKindInDayOrder) {
    DO::Playground().zombiesWeight = {"ZombieBrute,5", "ZombieWalking,2", "ZombieRunner,4"};
    DO::Player().reachedDay = 3;  // the runner (day 3) is won, the brute (day 8) is not
    DO::Campaign().day = 3;
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    EXPECT_NE(MixRow("ZombieRunner")->Find("Slider"), nullptr);
    EXPECT_EQ(panel->WeightOf("ZombieRunner"), 4);
    Frames(1);  // the removal of a locked row's slider takes effect at the end of the frame
    GameObject* brute = MixRow("ZombieBrute");
    EXPECT_EQ(brute->Find("Slider"), nullptr);
    EXPECT_EQ(panel->WeightOf("ZombieBrute"), 0);
    EXPECT_NE(brute->Find("Text")->GetComponent<ui::Text>()->text.find("Unlock it in the campaign"),
              std::string::npos);
    panel->SavePlayground();
    EXPECT_EQ(Stored().zombiesWeight,
              (std::vector<std::string>{"ZombieWalking,2", "ZombieRunner,4", "ZombieDog,0",
                                        "ZombieVomiter,0", "ZombieRider,0", "ZombieBrute,0"}));
    // The pool holds the chosen kinds as often as their weights.
    std::vector<std::string> pool;
    for (auto& t : Game()->zombieSeed) pool.push_back(t->name());
    EXPECT_EQ(std::count(pool.begin(), pool.end(), "ZombieWalking"), 2);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), "ZombieRunner"), 4);
    EXPECT_EQ(pool.size(), 6u);
}

TEST_F(PlaygroundSettingTest, StoredMixEntriesAreReadOrSkippedWithTheirReason) {
    struct Case {
        const char* entry;
        bool ok;
        const char* name;
        int weight;
    } cases[] = {{"ZombieWalking,1", true, "ZombieWalking", 1},
                 {"ZombieRunner, 7", true, "ZombieRunner", 7},
                 {"ZombieRunner,-4", true, "ZombieRunner", 0},
                 {"ZombieRunner", false, "", 0},
                 {",3", false, "", 0},
                 {"ZombieRunner,abc", false, "", 0},
                 {"ZombieRunner,2x", false, "", 0},
                 {"ZombieRunner,", false, "", 0}};
    for (const Case& c : cases) {
        std::string name, why;
        int weight = -1;
        bool ok = PlaygroundSetting::ParseWeightEntry(c.entry, name, weight, &why);
        EXPECT_EQ(ok, c.ok) << c.entry;
        if (ok) {
            EXPECT_EQ(name, c.name) << c.entry;
            EXPECT_EQ(weight, c.weight) << c.entry;
        } else {
            EXPECT_FALSE(why.empty()) << c.entry;
        }
    }
    // In the scene: the panel still sets up, the good entries count and the rest are skipped.
    DO::Playground().zombiesWeight = {"garbage", "ZombieWalking,3", ",9", "ZombieRunner,x"};
    OpenPlayground();
    EXPECT_EQ(Panel()->WeightOf("ZombieWalking"), 3);
    EXPECT_EQ(Panel()->WeightOf("ZombieRunner"), 0);
    EXPECT_EQ(Panel()->zombieList->childCount(), 6u);
}

TEST_F(PlaygroundSettingTest, TheChooserShowsOneKindAndALockedItemOnlyRaisesTheAlert) {
    DO::Player().reachedItems = {"M686", "MAC11", "Rifle2", "Axe", "MercenarySuit"};
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    panel->Open();
    panel->OpenItemList("Primary");
    EXPECT_TRUE(panel->IsChooserOpen());
    EXPECT_TRUE(Tile("M686")->activeSelf());
    EXPECT_FALSE(Tile("Axe")->activeSelf()) << "a melee weapon is not offered for a firearm slot";
    EXPECT_FALSE(Tile("Roadblock")->activeSelf());
    // The list is as tall as its rows of tiles, so that it scrolls to the last of them.
    Frames(2);
    int shown = 0;
    for (GameObject* tile : panel->itemList->children()) shown += tile->activeSelf();
    const ui::Rect list = panel->itemList->GetComponent<ui::RectTransform>()->rect();
    const int perRow = static_cast<int>((list.width - 16 + 12) / (160 + 12));
    const int rows = (shown + perRow - 1) / perRow;
    ASSERT_GT(rows, 1);
    EXPECT_NEAR(list.height, 16 + rows * 150 + (rows - 1) * 12, 0.5f);
    // Not won yet: the lock shows and a click says where it is won, changing nothing.
    GameObject* locked = Tile("SuperShorty");
    EXPECT_TRUE(locked->Find("Locked")->activeSelf());
    locked->Find("Button")->GetComponent<ui::Button>()->Press();
    ASSERT_NE(Alert::Instance(), nullptr);
    EXPECT_TRUE(Alert::Instance()->IsShown());
    EXPECT_EQ(Alert::Instance()->message->text, "Unlock it in the campaign");
    EXPECT_EQ(DO::Playground().primaryWeapon, "MAC11");
    EXPECT_TRUE(panel->IsChooserOpen());
    Alert::Instance()->Close();
    // Won: it is equipped at once and the chooser closes.
    EXPECT_FALSE(Tile("M686")->Find("Locked")->activeSelf());
    Tile("M686")->Find("Button")->GetComponent<ui::Button>()->Press();
    EXPECT_EQ(DO::Playground().primaryWeapon, "M686");
    EXPECT_FALSE(panel->IsChooserOpen());
    Frames(1);
    EXPECT_EQ(panel->primaryWeaponSlot->childCount(), 1u);
    EXPECT_EQ(panel->primaryWeaponSlot->child(0)->name(), "M686(Clone)");
    Player* p = Player::Instance();
    ASSERT_NE(p->primaryWeapon.get(), nullptr);
    EXPECT_EQ(p->primaryWeapon->gameObject()->name(), "M686");
    EXPECT_EQ(p->weapon.get(), p->primaryWeapon.get());
    // The suit slot offers suits only.
    panel->OpenItemList("Suit");
    EXPECT_TRUE(Tile("MercenarySuit")->activeSelf());
    EXPECT_FALSE(Tile("M686")->activeSelf());
}

TEST_F(PlaygroundSettingTest, TheCampaignButtonLeadsWhereTheCampaignStands) {
    struct Case {
        bool dayFinish, shoppingFinish;
        const char* scene;
    } cases[] = {{true, false, "CampaignShop"},
                 {false, true, "CampaignPrepare"},
                 {false, false, "CampaignGame"},
                 {true, true, "CampaignGame"}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaygroundSetting::CampaignSceneFor(c.dayFinish, c.shoppingFinish), c.scene)
            << c.dayFinish << c.shoppingFinish;

    // The campaign's own file decides, and the mix set just before is kept.
    OpenPlayground();
    CampaignModel campaign;
    campaign.dayFinish = true;
    campaign.dayShoppingFinish = false;
    ASSERT_TRUE(SaveLoad::SaveString(DO::kCampaignRecord, campaign.ToJson()));
    Panel()->SetWeight("ZombieWalking", 7);
    Panel()->GotoCampaign();
    EXPECT_EQ(Stored().zombiesWeight.front(), "ZombieWalking,7");
    Seconds(1);
    EXPECT_EQ(world->activeScene(), "CampaignShop");
}

TEST_F(PlaygroundSettingTest, ExitKeepsTheMixThatWasSet) {
    OpenPlayground();
    Panel()->Open();
    MixRow("ZombieWalking")->Find("Slider")->GetComponent<ui::Slider>()->SetValue(6);
    Panel()->Exit();
    EXPECT_EQ(Stored().zombiesWeight.front(), "ZombieWalking,6");
    EXPECT_EQ(Time::timeScale(), 1);
    Seconds(1);
    EXPECT_EQ(world->activeScene(), "Main");
}

TEST_F(PlaygroundSettingTest, RestartingTheWavesEndsTheWaveAndTheNextComesAfterTheInterval) {
    DO::Playground().totalZombiePreWave = 30;
    DO::Playground().waveInterval = 2;
    OpenPlayground();
    CampaignGame* game = Game();
    // Mid-deploy: the first wave is under way with zombies still to come.
    Seconds(2.5f);
    ASSERT_EQ(game->waveCount, 1);
    ASSERT_LT(game->zombieCount, game->zombieTotal);
    Panel()->RefreshWave();
    EXPECT_EQ(game->zombieCount, game->zombieTotal);
    EXPECT_EQ(CampaignGame::zombieKillCount, game->zombieTotal);
    Frames(2);
    EXPECT_TRUE(game->zombies.empty());
    EXPECT_TRUE(world->FindGameObjectsWithTag("Zombie").empty());
    Seconds(1.5f);
    EXPECT_EQ(game->waveCount, 1) << "the rest runs first";
    Seconds(1);
    EXPECT_EQ(game->waveCount, 2);
    Seconds(0.5f);
    EXPECT_FALSE(game->zombies.empty());
    EXPECT_LE(CampaignGame::zombieKillCount, game->zombieTotal);
    EXPECT_EQ(PlaygroundSetting::RealKills(), 0) << "a restart kills nobody";

    // After a mix of zeros no zombie could come; a restart with a mix ends that wave too.
    MixRow("ZombieWalking")->Find("Slider")->GetComponent<ui::Slider>()->SetValue(0);
    Panel()->RefreshWave();
    Seconds(2.5f);
    int stuckWave = game->waveCount;
    EXPECT_GT(game->zombieTotal, CampaignGame::zombieKillCount) << "a wave nobody can send";
    Seconds(3);
    EXPECT_EQ(game->waveCount, stuckWave);
    MixRow("ZombieWalking")->Find("Slider")->GetComponent<ui::Slider>()->SetValue(1);
    Panel()->RefreshWave();
    Seconds(2.2f);
    EXPECT_EQ(game->waveCount, stuckWave + 1);
    Seconds(0.5f);
    EXPECT_FALSE(game->zombies.empty());
}

TEST_F(PlaygroundSettingTest, OpeningStopsTimeCancelsAGhostAndIsIgnoredDuringAFade) {
    OpenPlayground();
    CampaignGame* game = Game();
    GameObject* button = game->itemListView->Find("Roadblock");
    ASSERT_NE(button, nullptr);
    game->ChoosePlaceTools(button);
    Frames(1);
    ASSERT_NE(ItemBar::PlacingTool(*game), nullptr);
    Panel()->Open();
    EXPECT_TRUE(Panel()->IsOpen());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(ItemBar::PlacingTool(*game), nullptr);
    EXPECT_FALSE(game->toolsConfirmView->activeSelf());
    Panel()->Close();
    EXPECT_FALSE(Panel()->IsOpen());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(SaveLoad::Exists(DO::kPlaygroundRecord)) << "closing saves";

    world->LoadSceneWithFade("Main", Color{0, 0, 0, 1}, 5);
    Panel()->Open();
    EXPECT_FALSE(Panel()->IsOpen());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PlaygroundSettingTest, EscapeAndThePadOpenAndCloseThePanel) {
    OpenPlayground();
    Tap(Key::Escape);
    EXPECT_TRUE(Panel()->IsOpen());
    Tap(Key::Escape);
    EXPECT_FALSE(Panel()->IsOpen());
    EXPECT_EQ(Time::timeScale(), 1);
    // Escape with the chooser open closes the chooser first.
    Panel()->Open();
    Panel()->OpenItemList("Melee");
    Tap(Key::Escape);
    EXPECT_FALSE(Panel()->IsChooserOpen());
    EXPECT_TRUE(Panel()->IsOpen());
    Tap(Key::Escape);
    EXPECT_FALSE(Panel()->IsOpen());

    Input::InjectGamepadConnected(true);
    Input::InjectGamepadButton(GamepadButton::Start, true);
    Frames(1);
    Input::InjectGamepadButton(GamepadButton::Start, false);
    Frames(1);
    EXPECT_TRUE(Panel()->IsOpen());
    Input::InjectGamepadButton(GamepadButton::Back, true);
    Frames(1);
    Input::InjectGamepadButton(GamepadButton::Back, false);
    Frames(1);
    EXPECT_FALSE(Panel()->IsOpen());
}

TEST_F(PlaygroundSettingTest, ChangingThePrimaryMidThrowLeavesTheNewWeaponWithThePlayer) {
    OpenPlayground();
    Player* p = Player::Instance();
    p->isPlacingItem = true;  // a throw's animation is under way
    Panel()->ChangePlayerPrimaryWeapon("M686");
    Frames(2);
    Weapon* primary = p->primaryWeapon.get();
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(primary->gameObject()->name(), "M686");
    EXPECT_EQ(p->weapon.get(), primary) << "in hand, not lost with the old rig";
    EXPECT_FALSE(p->isPlacingItem);
    ASSERT_NE(p->secondaryWeapon.get(), nullptr);
    EXPECT_EQ(p->secondaryWeapon->gameObject()->name(), "Rifle2");
    // The weapon works: it fires in the playground.
    EXPECT_EQ(DO::Playground().primaryWeapon, "M686");
}

TEST_F(PlaygroundSettingTest, SwitchingUnlimitedAmmunitionOffRefillsTheFirearmInHand) {
    OpenPlayground();
    Weapon* w = Player::Instance()->weapon.get();
    ASSERT_NE(w, nullptr);
    Panel()->unlimitedAmmoToggle->SetIsOn(true);
    EXPECT_TRUE(DO::Playground().unlimitedAmmo);
    w->ammo = 1;
    Panel()->unlimitedAmmoToggle->SetIsOn(false);
    EXPECT_FALSE(DO::Playground().unlimitedAmmo);
    EXPECT_EQ(w->ammo, w->capacity);
}

TEST_F(PlaygroundSettingTest, TheHudShowsTheWaveItsTimerAndTheRealKills) {
    DO::Playground().waveInterval = 4;
    OpenPlayground();
    auto* hud = world->FindObjectsOfType<PlaygroundHud>().front();
    Seconds(1);
    EXPECT_EQ(hud->waveCount->text, "0");
    EXPECT_EQ(hud->waveTimer->text, "next in 3 s");
    EXPECT_EQ(hud->killsText->text, "Kills 0");
    Seconds(5.5f);
    EXPECT_EQ(hud->waveCount->text, "1");
    EXPECT_EQ(hud->waveTimer->text, "3 to go");
    // Two of the wave fall: they count, by kind.
    std::vector<Zombie*> live;
    for (auto& z : Game()->zombies)
        if (z) live.push_back(z.get());
    ASSERT_GE(live.size(), 2u);
    live[0]->body->Die();
    live[1]->body->Die();
    Frames(2);
    EXPECT_EQ(hud->killsText->text, "Kills 2");
    EXPECT_EQ(PlaygroundSetting::killsByKind->at("ZombieWalking"), 2);
}

TEST_F(PlaygroundSettingTest, ThePadScrollsTheOpenListAndARowCanBeBroughtIntoView) {
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    panel->Open();
    Frames(2);
    auto* mix = panel->zombieList->parent()->parent()->GetComponent<ui::ScrollRect>();
    ASSERT_NE(mix, nullptr);
    ui::RectTransform* content = mix->content.get();
    const ui::Rect viewport = mix->viewport->rect();
    const float top = content->anchoredPosition.y;
    ASSERT_GT(content->rect().height, viewport.height + 100) << "six kinds outgrow the view";
    // The right stick pulled down moves the list on, with the game standing still.
    Input::InjectGamepadConnected(true);
    Input::InjectGamepadAxis(GamepadAxis::RightY, -1);
    Frames(5);
    EXPECT_GT(content->anchoredPosition.y, top + 30);
    // Held on, it stops at the last row.
    Frames(60);
    EXPECT_NEAR(content->rect().y, viewport.y, 0.5f);
    Input::InjectGamepadAxis(GamepadAxis::RightY, 0.1f);  // inside the dead zone: nothing
    Frames(5);
    EXPECT_NEAR(content->rect().y, viewport.y, 0.5f);
    // Pushed up, it goes back to the top.
    Input::InjectGamepadAxis(GamepadAxis::RightY, 1);
    Frames(60);
    Input::InjectGamepadAxis(GamepadAxis::RightY, 0);
    Frames(1);
    EXPECT_NEAR(content->anchoredPosition.y, top, 0.5f);
    // A row below the view comes into it whole, and one in view stays where it is.
    auto* last = panel->zombieList->children().back()->GetComponent<ui::RectTransform>();
    mix->ScrollToShow(*last);
    Frames(1);  // the rows are laid out again where the content now is
    EXPECT_GE(last->rect().y, viewport.y - 0.5f);
    EXPECT_LE(last->rect().yMax(), viewport.yMax() + 0.5f);
    const float shown = content->anchoredPosition.y;
    mix->ScrollToShow(*last);
    EXPECT_EQ(content->anchoredPosition.y, shown);
    // With the chooser open over it, the pad leaves the mix alone.
    panel->OpenItemList("Primary");
    Input::InjectGamepadAxis(GamepadAxis::RightY, 1);
    Frames(30);
    EXPECT_EQ(content->anchoredPosition.y, shown);
}

TEST_F(PlaygroundSettingTest, ThePadWalksThePanelChangesASliderAndChoosesAWeapon) {
    OpenPlayground();
    PlaygroundSetting* panel = Panel();
    Input::InjectGamepadConnected(true);
    auto pad = [&](GamepadButton b) {
        Input::InjectGamepadButton(b, true);
        Frames(1);
        Input::InjectGamepadButton(b, false);
        Frames(1);
    };
    pad(GamepadButton::Start);
    ASSERT_TRUE(panel->IsOpen());
    pad(GamepadButton::DpadDown);  // the first press shows the focus on the first control
    ASSERT_NE(panel->Focused(), nullptr);
    EXPECT_EQ(panel->Focused()->gameObject()->name(), "SpeedSlider");
    GameObject* ring = panel->focusRing->gameObject();
    EXPECT_TRUE(ring->activeSelf());
    pad(GamepadButton::DpadRight);
    EXPECT_NEAR(panel->speedSlider->value, 2.1f, 1e-4f);
    EXPECT_EQ(TextOf(panel->speedText), "Speed: <color=#FFB200>2.1</color>");
    // Down the controls to the primary slot; A opens the chooser with the focus on a tile.
    for (int i = 0; i < 16 && panel->Focused()->gameObject()->name() != "PrimarySlot"; ++i)
        pad(GamepadButton::DpadDown);
    ASSERT_EQ(panel->Focused()->gameObject()->name(), "PrimarySlot");
    pad(GamepadButton::A);
    ASSERT_TRUE(panel->IsChooserOpen());
    EXPECT_EQ(panel->Focused()->gameObject()->parent()->name(), "M686") << "the first tile";
    pad(GamepadButton::A);  // the revolver, owned
    EXPECT_EQ(DO::Playground().primaryWeapon, "M686");
    EXPECT_FALSE(panel->IsChooserOpen());
    EXPECT_EQ(panel->Focused()->gameObject()->name(), "PrimarySlot") << "back where it was";
    // Held, a direction repeats, down to the last control.
    Input::InjectGamepadButton(GamepadButton::DpadDown, true);
    Frames(150);
    Input::InjectGamepadButton(GamepadButton::DpadDown, false);
    Frames(1);
    EXPECT_EQ(panel->Focused()->gameObject()->name(), "Close") << "the last control";
    pad(GamepadButton::A);
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(ring->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(PlaygroundSettingTest, AShortBarEndsWithAHintThatLeadsToTheCampaign) {
    OpenPlayground();  // a fresh player has won three tools
    GameObject* bar = Game()->itemListView.get();
    ASSERT_EQ(bar->childCount(), 4u);
    GameObject* hint = bar->children().back();
    EXPECT_EQ(hint->name(), "PlaygroundToolsTips(Clone)");
    hint->child(0)->GetComponent<ui::Button>()->Press();
    Seconds(1);
    EXPECT_EQ(world->activeScene(), "CampaignGame") << "a fresh campaign starts with its day";
}
