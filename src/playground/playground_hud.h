#pragma once
// The playground's part of the game screen: the zombies really killed, the wave number, and the
// wave's timer: during a rest the seconds to the next wave with a filling bar, during a wave the
// zombies still to come or on the street. That the character cannot be hurt here is a fixed
// line of the screen beside the kills.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine::ui {
class Button;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace deadlanes {

class CampaignGame;

class PlaygroundHud : public engine::Component {
    DL_COMPONENT(PlaygroundHud)
  public:
    engine::Ref<engine::ui::Text> killsText;
    engine::Ref<engine::ui::Text> waveCount;
    engine::Ref<engine::ui::Text> waveTimer;
    engine::Ref<engine::ui::RectTransform> waveFill;
    engine::Ref<engine::ui::Button> waveButton;  // calls the next wave, as the wave key does

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;

    // The timer's text: "Next wave in 3 s" while resting, "12 zombies left" during a wave.
    static std::string TimerText(const CampaignGame& game, float now);
    // The rest bar's share, 0 at the last kill to 1 when the next wave is due (1 during a wave).
    static float RestShare(const CampaignGame& game, float now);
};

}  // namespace deadlanes
