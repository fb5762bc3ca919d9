#pragma once
// The placing controls beside the bar's buttons and its confirm and cancel buttons. While a ghost
// waits: Return or the pad's D-pad up sets it down (or throws it), and so does a left click on
// the street for a tool that is set down; a right click, Backspace or D-pad down gives it up. T on
// the keyboard and the left shoulder on a pad pick the bar's next tool. The item bar puts one on
// the game controller's object.
#include "engine/core/component.h"

namespace deadlanes {

class CampaignGame;

class PlacementInput : public engine::Component {
    DL_COMPONENT(PlacementInput)
  public:
    void OnUpdate() override;

    // Cancels what is being placed and starts placing the bar's next tool after it (the first
    // when none is); false when the bar has no tool.
    static bool ChooseNextTool(CampaignGame& game);
    // Whether a ghost is waiting for its confirm.
    static bool IsChoosingSpot(CampaignGame& game);
};

}  // namespace deadlanes
