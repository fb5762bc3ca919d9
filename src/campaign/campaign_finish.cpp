/*
 * Books the bonus on a finished day's income and shows the sum on a counter. OnCreated puts
 * dayIncome from the campaign record into the counter and calls SuperReward, which writes the
 * bonus to the record and saves it. OnStarted then starts the count, so the counter's number has
 * to be complete before that. CounterDone picks the closing animation from dayIncomeRewarded, and
 * Continue fades to the shop.
 */
#include "campaign/campaign_finish.h"

#include <cmath>

#include "campaign/counter.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "engine/ui/localize.h"
#include "engine/ui/text.h"
#include "frontend/background_music.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CampaignFinish, void)

void CampaignFinish::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("counter", counter);
    v("rewardButton", rewardButton);
    v("rewardButtonText", rewardButtonText);
    v("noSuperReward", noSuperReward);
}

void CampaignFinish::RegisterMethods(engine::MethodTable<CampaignFinish>& m) {
    m.Add("SuperReward", &CampaignFinish::SuperReward);
    m.Add("Continue", &CampaignFinish::Continue);
    m.Add("CounterDone", &CampaignFinish::CounterDone);
}

void CampaignFinish::OnCreated() {
    Counter* c = counter.get();
    CampaignModel& campaign = DO::Campaign();
    if (c) c->number = static_cast<float>(campaign.dayIncome);
    SuperReward();
    // This also holds when noSuperReward stopped the call above but the record already carries a
    // reward: it is counted here, not booked again.
    if (DO::Campaign().dayIncomeRewarded > 0) {
        if (c) c->number += static_cast<float>(DO::Campaign().dayIncomeRewarded);
        if (engine::GameObject* b = rewardButton.get()) b->SetActive(false);
    }
}

void CampaignFinish::OnStarted() {
    if (engine::GameObject* music = gameObject()->world().Find("BackgroundMusic"))
        if (auto* bm = music->GetComponent<BackgroundMusic>()) bm->SetActive(true);
    if (Counter* c = counter.get()) c->StartCounter();
}

void CampaignFinish::SuperReward() {
    if (noSuperReward) return;
    if (engine::GameObject* b = rewardButton.get()) b->SetActive(false);
    if (engine::GameObject* title = gameObject()->world().Find("Title")) {
        if (auto* localize = title->GetComponent<engine::Localize>())
            localize->SetTerm("SuperReward");  // stays translated when the language changes
        else if (auto* t = title->GetComponent<engine::ui::Text>())
            t->SetText(engine::Localization::Translate("SuperReward", t->GetText()));
    }
    CampaignModel& campaign = DO::Campaign();
    // Rounded up to whole money: with a videoReward of 1.5 and a dayIncome of 101, 50.5 becomes
    // 51.
    campaign.dayIncomeRewarded = static_cast<int>(
        std::ceil((Config::videoReward - 1) * static_cast<float>(campaign.dayIncome)));
    // dayIncome itself stays without the bonus, so whoever shows the day's sum has to add
    // dayIncomeRewarded, as OnCreated does.
    campaign.balance += campaign.dayIncomeRewarded;
    campaign.totalIncome += campaign.dayIncomeRewarded;
    DO::SaveCampaign();
}

void CampaignFinish::Continue() {
    gameObject()->world().LoadSceneWithFade("CampaignShop", engine::Color{0, 0, 0, 1}, 5);
}

void CampaignFinish::CounterDone() {
    Counter* c = counter.get();
    if (!c) return;
    if (auto* animator = c->GetComponent<engine::Animator>())
        animator->Play(DO::Campaign().dayIncomeRewarded > 0 ? "CounterDoneSuper" : "CounterDone");
}

}  // namespace deadlanes
