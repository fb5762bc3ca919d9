// The opening story in the real game scene: when it starts (and when it never does), how the
// timeline waits for a line and for the first kill, what the character's input does while it
// runs, the bus's approach and the reset at the end, where the bubbles sit, and what the end of
// the story leaves in the campaign's file.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "campaign/story.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/anim/animator.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/joystick.h"
#include "engine/ui/pointer_event.h"
#include "hazards/blast_run.h"
#include "player/player.h"
#include "support/game_scene.h"
#include "tools/bus.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

class StoryFlow : public deadlanes::testing::GameScene {
  protected:
    void SetUp() override {
        GameScene::SetUp();
        openingStory = true;
    }
    CampaignGame* Game() { return CampaignGame::Instance(); }
    Story* TheStory() { return world->FindObjectOfType<Story>(); }
    Player* P() { return Player::Instance(); }
    Animator* Timeline() { return Game()->animator.get(); }
    // Frames until the state is `state` (false after `seconds`).
    bool RunTo(int state, float seconds = 30) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (Game()->storyState == state) return true;
            Frames(1);
        }
        return Game()->storyState == state;
    }
    // The bubbles shown now, by name.
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (GameObject* b : Game()->storyDialogueList->children())
            if (b->activeSelf()) out.push_back(b->name());
        return out;
    }
    bool Waiting() { return Game()->dialogueButton->activeSelf(); }
    void Continue() {
        Game()->ContinueStory();
        Frames(1);
    }
    // Everything up to the bus: the lines continued, the first zombie down.
    void ToTheBus() {
        for (int i = 0; i < 60 * 40 && Game()->storyState < 100; ++i) {
            if (Waiting()) Continue();
            if (Zombie* z = TheStory()->startZombie.get(); z && Game()->storyState == 2)
                if (Body* b = z->body.get(); b && !b->isDead && !Timeline()->enabled()) b->Die();
            Frames(1);
        }
    }
    std::optional<CampaignModel> Saved() {
        auto text = SaveLoad::LoadString(DO::kCampaignRecord);
        return text ? CampaignModel::FromJson(*text) : std::nullopt;
    }
};

}  // namespace

// A new campaign's first day opens with the story; no other game scene does.
TEST_F(StoryFlow, TheStoryStartsOnlyOnTheFirstDayOfACampaignThatHasNotSeenIt) {
    struct Case {
        const char* what;
        const char* scene;
        int storyDone, day;
        bool story;
    };
    for (Case c : {Case{"a new campaign", "CampaignGame", 0, 1, true},
                   Case{"day 1 again after a lost life (story seen)", "CampaignGame", 1, 1, false},
                   Case{"a later day", "CampaignGame", 0, 3, false},
                   Case{"the playground", "PlaygroundGame", 0, 1, false}}) {
        SCOPED_TRACE(c.what);
        DO::NewCampaign();
        DO::Campaign().storyDone = c.storyDone;
        DO::Campaign().day = c.day;
        Open(c.scene);
        EXPECT_EQ(Game()->storyState > 0, c.story);
        Frames(60);
        if (c.story) {
            EXPECT_EQ(Game()->waveCount, 0) << "no wave while the story runs";
            EXPECT_FALSE(world->Find("HUD")->Find("Tools")->activeSelf()) << "no item bar";
            EXPECT_TRUE(world->Find("StoryCanvas")->Find("Skip")->activeSelf());
        } else if (std::string(c.scene) == "CampaignGame" && c.day == 1) {
            EXPECT_EQ(Game()->waveCount, 1) << "day 1's first wave comes at once";
            EXPECT_FALSE(world->Find("StoryCanvas")->Find("Skip")->activeSelf());
        }
        world.reset();
    }
}

// Killing the first zombie moves the story on at once, whether the timeline has come to its
// wait for the kill or not.
TEST_F(StoryFlow, KillingTheFirstZombieInStateOneOrTwoMovesTheStoryOnAtOnce) {
    for (int state : {1, 2}) {
        SCOPED_TRACE(state);
        DO::NewCampaign();
        Open("CampaignGame");
        Game()->SetStoryState(state);
        Frames(2);
        Zombie* first = TheStory()->startZombie.get();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(first->gameObject()->activeInHierarchy());
        first->body->Die();
        Frames(1);
        if (state == 2) {  // the walk in comes first: the character is still off the street
            for (int i = 0; i < 240 && P()->gameObject()->position().x < -11; ++i) Frames(1);
            Frames(1);
        }
        EXPECT_EQ(Game()->storyState, 3);
        EXPECT_TRUE(Timeline()->enabled());
        world.reset();
    }
}

// While a line waits the timeline stands still, game time goes on and no wave comes, not even
// for the wave key; the continue button hides the line and lets the timeline go on.
TEST_F(StoryFlow, AWaitingLineHoldsTheTimelineWhileTimeRunsAndNoWaveComes) {
    Open("CampaignGame");
    for (int i = 0; i < 60 * 20 && !Waiting(); ++i) Frames(1);
    ASSERT_TRUE(Waiting());
    EXPECT_EQ(Shown(), std::vector<std::string>{"PlayerIntro"});
    EXPECT_FALSE(Timeline()->enabled());
    const float clip = Timeline()->normalizedTime();
    const float time = Time::time();
    Input::InjectKeyDown(Key::Tab);
    Frames(1);
    Input::InjectKeyUp(Key::Tab);
    Game()->NextWave();
    Frames(300);
    EXPECT_EQ(Timeline()->normalizedTime(), clip);
    EXPECT_GT(Time::time(), time + 4.5f);
    EXPECT_EQ(Game()->waveCount, 0);
    EXPECT_EQ(Game()->zombieTotal, 0);
    Input::InjectKeyDown(Key::Return);  // the keyboard's continue
    Frames(1);
    Input::InjectKeyUp(Key::Return);
    Frames(1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(Waiting());
    Frames(10);
    EXPECT_GT(Timeline()->normalizedTime(), clip);
}

// The story walks the character: keys and the stick do nothing, the pointer still aims and the
// button still fires.
TEST_F(StoryFlow, WalkingInputDoesNothingWhileTheStoryRunsButAimingAndShootingDo) {
    Open("CampaignGame");
    ToTheBus();
    ASSERT_TRUE(RunTo(102));
    Frames(30);
    Player* p = P();
    const Vec3 at = p->gameObject()->position();
    Input::InjectKeyDown(Key::A);
    Input::InjectKeyDown(Key::W);
    Frames(60);
    Input::InjectKeyUp(Key::A);
    Input::InjectKeyUp(Key::W);
    if (ui::Joystick* stick = p->joystick.get()) {
        PointerEvent e;
        e.position = Vec2(10000, 10000);
        stick->OnPointerDown(e);
        Frames(60);
        stick->OnPointerUp(e);
    }
    EXPECT_NEAR(p->gameObject()->position().x, at.x, 1e-3f);
    EXPECT_NEAR(p->gameObject()->position().y, at.y, 1e-3f);
    // Nor do the bar's keys: no tool is taken to set down, nothing is thrown.
    const auto owned = DO::Campaign().availableItems;
    for (Key k : {Key::T, Key::Alpha1, Key::Return}) {
        Input::InjectKeyDown(k);
        Frames(1);
        Input::InjectKeyUp(k);
        Frames(30);
    }
    EXPECT_EQ(p->placingTool.get(), nullptr);
    EXPECT_FALSE(p->isPlacingItem);
    EXPECT_EQ(DO::Campaign().availableItems, owned);
    Weapon* gun = p->weapon.get();
    ASSERT_NE(gun, nullptr);
    const int ammo = gun->ammo;
    p->UpdatePointerPos(Vec2(900, 500));
    p->StartAttack();
    Frames(20);
    p->StopAttack();
    EXPECT_LT(gun->ammo, ammo) << "the gun fires during the story";
}

// The bus appears 15 ahead, drives at the character and stops the push once within 5; at the
// end the street is reset: the character at (-2.5, -1.5) facing right, the bus turned 15 ahead.
TEST_F(StoryFlow, TheBusDrivesInAndTheEndResetsTheStreet) {
    Open("CampaignGame");
    ToTheBus();
    ASSERT_EQ(Game()->storyState, 100);
    Frames(1);
    ASSERT_EQ(Game()->storyState, 101) << "100 places the bus and moves on at once";
    Bus* bus = TheStory()->bus.get();
    GameObject* me = P()->gameObject();
    const float start = bus->gameObject()->position().x - me->position().x;
    EXPECT_NEAR(start, 15, 0.5f);
    ASSERT_TRUE(RunTo(102, 10));
    const float d = Distance(me->position().xy(), bus->gameObject()->position().xy());
    EXPECT_LT(d, 5);
    EXPECT_GT(d, 4.5f) << "102 comes as soon as the bus is within 5";
    Frames(180);
    EXPECT_NEAR(bus->rb->velocity().x, 0, 0.05f) << "no push after 102: it brakes";
    EXPECT_GT(bus->gameObject()->position().x - me->position().x, 2.5f) << "short of the character";

    Game()->SetStoryState(200);
    Frames(2);
    EXPECT_EQ(Game()->storyState, 201);
    EXPECT_NEAR(me->position().x, -2.5f, 0.05f);
    EXPECT_NEAR(me->position().y, -1.5f, 0.05f);
    EXPECT_EQ(me->localScale().x, 1);
    EXPECT_EQ(bus->gameObject()->localScale().x, -1);
    EXPECT_NEAR(bus->gameObject()->position().x, me->position().x + 15, 0.3f);
}

// A line is shown above its speaker, one at a time, and none after the continue button.
TEST_F(StoryFlow, BubblesSitAboveTheirSpeakerOneAtATime) {
    Open("CampaignGame");
    ToTheBus();
    ASSERT_TRUE(RunTo(102, 10));
    struct Case {
        const char* line;
        const char* speaker;
        Vec2 above;
    };
    for (Case c :
         {Case{"DriverRun", "Driver", {0.5f, 2.4f}}, Case{"PlayerFriends", "Player", {0.2f, 2.4f}},
          Case{"DriverFlare", "Driver", {0.5f, 2.4f}}}) {
        SCOPED_TRACE(c.line);
        Game()->DialogueWait(c.line);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.line});
        GameObject* speaker =
            std::string(c.speaker) == "Driver" ? world->FindWithTag("Driver") : P()->gameObject();
        ASSERT_NE(speaker, nullptr);
        GameObject* bubble = Game()->storyDialogueList->Find(c.line);
        EXPECT_NEAR(bubble->position().x, speaker->position().x + c.above.x, 1e-3f);
        EXPECT_NEAR(bubble->position().y, speaker->position().y + c.above.y, 1e-3f);
        EXPECT_FALSE(Timeline()->enabled());
    }
    Continue();
    EXPECT_TRUE(Shown().empty());
}

// The story's air strike is the story's own: the character throws it, the bombs fall, and no
// owned unit is used up.
TEST_F(StoryFlow, TheStorysAirStrikeUsesUpNoOwnedItem) {
    DO::Campaign().availableItems.push_back("AirSupport");
    Open("CampaignGame");
    const auto owned = DO::Campaign().availableItems;
    Game()->SetStoryState(150);
    Frames(150);  // walked in
    Game()->StoryPlayerThrownAirSupport();
    EXPECT_TRUE(P()->isPlacingItem);
    BlastRun* run = nullptr;
    for (int i = 0; i < 60 * 10 && !(run && run->dropped == run->count); ++i) {
        Frames(1);
        if (!run) run = world->FindObjectOfType<BlastRun>();
    }
    ASSERT_NE(run, nullptr) << "the flare calls the strike down";
    EXPECT_EQ(run->dropped, run->count);
    EXPECT_GT(run->origin.x, P()->gameObject()->position().x) << "thrown up the street";
    EXPECT_FALSE(P()->isPlacingItem);
    EXPECT_EQ(DO::Campaign().availableItems, owned);
}

// Nothing of the story's street reaches the day: the character takes no harm while it runs,
// and its end saves the record as the scene began, with the story done; the next scene is day 1
// with its three waves, the first at once.
TEST_F(StoryFlow, TheEndSavesTheRecordAsTheSceneBeganAndDayOneFollows) {
    Open("CampaignGame");
    ASSERT_GT(Game()->storyState, 0);
    CampaignModel& c = DO::Campaign();
    P()->Hurt(40);
    EXPECT_EQ(c.playerHealth, 100) << "no harm while the story runs";
    // What the street could do to the record meanwhile: a mine gone off, a unit used, a kill paid.
    c.stageItems.clear();
    c.availableItems.pop_back();
    c.balance += 25;
    c.playerHealth = 60;
    Game()->EndStory();
    auto saved = Saved();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->storyDone, 1);
    ASSERT_EQ(saved->stageItems.size(), 1u);
    EXPECT_EQ(saved->stageItems[0].name, "ClaymoreMine");
    EXPECT_EQ(saved->playerHealth, 100);
    EXPECT_EQ(saved->balance, 1200);
    EXPECT_EQ(saved->availableItems, CampaignModel().availableItems);
    Ref<CampaignGame> story(Game());
    for (int i = 0; i < 120 && story.get(); ++i) Frames(1);
    Frames(3);
    ASSERT_EQ(story.get(), nullptr) << "the scene is loaded again";
    ASSERT_NE(Game(), nullptr);
    EXPECT_EQ(Game()->storyState, 0);
    EXPECT_EQ(Game()->waveTotal, 3);
    EXPECT_EQ(Game()->waveCount, 1) << "the first wave at once";
    EXPECT_FALSE(TheStory()->startZombie->gameObject()->activeInHierarchy());
}

// The skip button, on the screen or on the pause screen, ends the story as its end does.
TEST_F(StoryFlow, SkippingEndsTheStoryAsItsEndDoes) {
    for (const char* from : {"StoryCanvas/Skip", "PauseCanvas/Panel/SkipStory"}) {
        SCOPED_TRACE(from);
        DO::NewCampaign();
        Open("CampaignGame");
        Frames(30);
        const std::string path(from);
        if (path.rfind("PauseCanvas", 0) == 0) {
            Game()->Pause();
            Frames(1);
        }
        GameObject* button =
            world->Find(path.substr(0, path.find('/')))->Find(path.substr(path.find('/') + 1));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->activeInHierarchy()) << "shown while the story runs";
        button->GetComponent<ui::Button>()->onClick.Invoke();
        EXPECT_EQ(Time::timeScale(), 1);
        auto saved = Saved();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->storyDone, 1);
        Ref<CampaignGame> story(Game());
        for (int i = 0; i < 120 && story.get(); ++i) Frames(1);
        Frames(3);
        ASSERT_NE(Game(), nullptr);
        EXPECT_EQ(Game()->storyState, 0);
        EXPECT_EQ(Game()->waveCount, 1);
        world.reset();
    }
}
