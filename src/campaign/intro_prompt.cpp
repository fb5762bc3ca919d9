/*
 * Hides the prompt at the start of a campaign scene once the day is past `lastDay`.
 */
#include "campaign/intro_prompt.h"

#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/core/game_object.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(IntroPrompt, void)

void IntroPrompt::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("prompt", prompt);
    v("lastDay", lastDay);
}

bool IntroPrompt::ShownOnDay(int day, int last) {
    return day <= last;
}

// This never switches the prompt on: in the playground, and up to `lastDay`, it keeps the state it
// already had.
void IntroPrompt::OnStarted() {
    CampaignGame* game = CampaignGame::Instance();
    if (game && game->isPlayground) return;
    if (ShownOnDay(DO::Campaign().day, lastDay)) return;
    engine::GameObject* o = prompt.get() ? prompt.get() : gameObject();
    o->SetActive(false);
}

}  // namespace deadlanes
