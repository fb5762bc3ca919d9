/*
 * Writes the day's title and starts the scene load when the component starts, keeping the load
 * operation so that its progress can be asked for later.
 */
#include "campaign/load_campaign_game.h"

#include "data/do.h"
#include "engine/core/world.h"
#include "engine/text/localization.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(LoadCampaignGame, void)

void LoadCampaignGame::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("dayTextView", dayTextView);
    v("dayCanvasObject", dayCanvasObject);
}

void LoadCampaignGame::OnStarted() {
    if (engine::ui::Text* t = dayTextView.get()) {
        // "Day " in the language of the screen; the number is the campaign's.
        std::string day = engine::Localization::Translate("Day", "Day");
        t->SetText(day + " " + std::to_string(DO::Campaign().day));
    }
    // Keeping the operation makes a repeated start harmless: no second load begins.
    if (!op_) op_ = gameObject()->world().LoadSceneAsync("CampaignGame");
}

// False before the load is requested as well as while it runs.
bool LoadCampaignGame::loaded() const {
    return op_ && op_->isDone;
}

}  // namespace deadlanes
