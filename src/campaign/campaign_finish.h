#pragma once
// The finish screen (scene "CampaignFinish"): the day's income counts up from zero; the super
// reward (the income once more with the default videoReward of 2) is granted as the screen opens
// and counted with it. Continue goes on to the shop.
#include "engine/core/component.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace deadlanes {

class Counter;

class CampaignFinish : public engine::Component {
    DL_COMPONENT(CampaignFinish)
  public:
    engine::Ref<Counter> counter;  // its object also has the animator of the counter
    engine::Ref<engine::GameObject> rewardButton;
    engine::Ref<engine::ui::Text> rewardButtonText;
    bool noSuperReward = false;

    bool NoSuperReward() const { return noSuperReward; }

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<CampaignFinish>& m);
    void OnCreated() override;
    void OnStarted() override;

    void SuperReward();
    void Continue();
    void CounterDone();
};

}  // namespace deadlanes
