// The end-of-day screen and its counter: the super reward booked once and counted with the income,
// the screen without a reward, and a counter with nothing to count.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "campaign/campaign_finish.h"
#include "campaign/counter.h"
#include "engine/anim/animator.h"
#include "engine/text/number_format.h"
#include "engine/ui/text.h"
#include "support/screen_scene.h"

using namespace deadlanes;
using namespace deadlanes::testing;

namespace {

class FinishScreen : public ScreenScene {
  protected:
    // The shop is where Continue is expected to lead, so it is stubbed before each test.
    void SetUp() override {
        ScreenScene::SetUp();
        Stub("CampaignShop");
    }
    // A finished day as the game scene leaves it.
    void FinishedDay(int income) {
        CampaignModel& c = DO::Campaign();
        c.day = 4;
        c.dayFinish = true;
        c.dayIncome = income;
        // The balance already holds the day's income, while totalIncome is a fixed 5000. For an
        // income of 2350 the balance starts at 3350, and a booked reward of the same size brings
        // it to 5700 and totalIncome to 7350.
        c.balance = 1000 + income;
        c.totalIncome = 5000;
        SaveCampaign();
        Forget();
    }
    // The real scene with one value changed.
    void AddVariant(const std::string& name, const std::string& from, const std::string& to) {
        std::ifstream in(kContentFolder + "/Scenes/CampaignFinish.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        auto at = s.find(from);
        // The text has to match the scene file exactly, spaces included. A reformatted file stops
        // here with the text that was looked for, instead of the unchanged scene being tested
        // under a new name.
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        world->content().AddSceneText(name, s);
    }
    Counter* TheCounter() { return Get<Counter>("Screen/Panel/Counter"); }
    // Seconds until the counter stops.
    float CountTime() {
        float start = world->time();
        // The loop is capped at 1200 frames of 1/60 s, so a counter that never stops gives a time
        // of about 20 seconds and a failed comparison, not a test that hangs.
        for (int i = 0; i < 60 * 20 && TheCounter()->onCount; ++i) world->Frame(1 / 60.0f);
        return world->time() - start;
    }
};

}  // namespace

TEST_F(FinishScreen, SuperRewardDoublesTheIncomeAndTheCounterShowsBoth) {
    FinishedDay(2350);
    Open("CampaignFinish");
    EXPECT_EQ(DO::Campaign().dayIncomeRewarded, 2350);
    // The record is read back from disk as well as from memory, because the reward has to be saved
    // by opening the screen, before any button is pressed.
    CampaignModel saved = CampaignOnDisk();
    EXPECT_EQ(saved.dayIncomeRewarded, 2350);
    EXPECT_EQ(saved.balance, 1000 + 2350 + 2350);
    EXPECT_EQ(saved.totalIncome, 5000 + 2350);
    EXPECT_FALSE(Obj("Screen/Panel/RewardButton")->activeSelf());
    EXPECT_EQ(Get<engine::ui::Text>("Screen/Panel/Title")->GetText(),
              engine::Localization::Translate("SuperReward", "?"));

    Counter* counter = TheCounter();
    // The target is income plus reward: 2350 + 2350 = 4700.
    EXPECT_FLOAT_EQ(counter->number, 4700);
    EXPECT_TRUE(counter->onCount);
    const float took = CountTime();
    // The counter moves in whole frames, so the tolerance of 0.05 s allows for three of them at
    // 1/60 s.
    EXPECT_NEAR(took, counter->countInSecond, 0.05f);
    EXPECT_EQ(counter->textView->GetText(), engine::FormatNumber(4700.0f, counter->format));
    // The final text is there as soon as onCount drops, but the animator gets one more frame
    // before its state is read.
    Frames(1);
    EXPECT_EQ(counter->GetComponent<engine::Animator>()->GetCurrentStateName(), "CounterDoneSuper");

    // Coming back to the screen (a second load) grants nothing more than the one reward.
    Forget();
    EXPECT_EQ(CampaignOnDisk().balance, 1000 + 2350 + 2350);
}

TEST_F(FinishScreen, WithoutSuperRewardTheCounterShowsTheIncomeAlone) {
    FinishedDay(2350);
    // The variant is stored under its own scene name, so it must be added before Open asks for
    // that name. Only the flag differs from the real scene.
    AddVariant("FinishNoReward", R"("noSuperReward": false)", R"("noSuperReward": true)");
    Open("FinishNoReward");
    EXPECT_EQ(DO::Campaign().dayIncomeRewarded, 0);
    EXPECT_EQ(CampaignOnDisk().balance, 1000 + 2350);
    EXPECT_TRUE(Obj("Screen/Panel/RewardButton")->activeSelf());
    CountTime();
    EXPECT_EQ(TheCounter()->textView->GetText(),
              engine::FormatNumber(2350.0f, TheCounter()->format));
    Frames(1);
    EXPECT_EQ(TheCounter()->GetComponent<engine::Animator>()->GetCurrentStateName(), "CounterDone");
}

TEST_F(FinishScreen, ACounterOfNothingEndsOnItsFirstStep) {
    FinishedDay(0);
    Open("CampaignFinish");
    Counter* counter = TheCounter();
    EXPECT_FLOAT_EQ(counter->number, 0);
    // No frame is stepped here after Open, so the count of zero has to end while the scene is
    // opening.
    EXPECT_FALSE(counter->onCount) << "done within the first frames";
    EXPECT_EQ(counter->GetComponent<engine::Animator>()->GetCurrentStateName(), "CounterDone");

    int fired = 0;
    counter->customCallback.AddListener([&](const engine::Arg& a) {
        ++fired;
        EXPECT_EQ(a.AsObject(), counter->gameObject()) << "the event names the counter's object";
    });
    // The count started by the scene ended before the listener was added. The counter is therefore
    // started again, and fired covers this second run alone: one frame must both finish it and
    // raise the event exactly once.
    counter->StartCounter();
    world->Frame(0.02f);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(counter->onCount);
}

TEST_F(FinishScreen, ContinueGoesToTheShop) {
    FinishedDay(300);
    Open("CampaignFinish");
    Get<CampaignFinish>("Screen")->Continue();
    EXPECT_EQ(NextScene(), "CampaignShop");
}
