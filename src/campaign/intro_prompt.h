#pragma once
// The "How to play" prompt of the game screen is for a new player: it leaves the HUD after the
// first days of a campaign (opening the intro once sends it away too, and the prompt remembers).
#include "engine/core/component.h"

namespace deadlanes {

class IntroPrompt : public engine::Component {
    DL_COMPONENT(IntroPrompt)
  public:
    engine::Ref<engine::GameObject> prompt;  // default: this object
    int lastDay = 3;                         // the last campaign day that shows it

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;

    // Whether the prompt belongs on the HUD of a campaign day.
    static bool ShownOnDay(int day, int lastDay);
};

}  // namespace deadlanes
