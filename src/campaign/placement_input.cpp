#include "campaign/placement_input.h"

#include "campaign/campaign_game.h"
#include "campaign/item_bar.h"
#include "data/item.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "player/player.h"
#include "tools/tool.h"
#include "weapons/thown_object.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(PlacementInput, void)

bool PlacementInput::IsChoosingSpot(CampaignGame& game) {
    Tool* ghost = ItemBar::PlacingTool(game);
    return ghost && ghost->onPlace;
}

bool PlacementInput::ChooseNextTool(CampaignGame& game) {
    GameObject* bar = game.itemListView.get();
    if (!bar) return false;
    std::vector<GameObject*> tools;
    // The order of the bar's children is the order of the cycle; companions and hidden buttons are
    // passed over.
    for (GameObject* button : bar->children()) {
        Item* item = CampaignGame::itemCache.Find(button->name());
        if (item && item->type == ItemType::Tool && button->activeSelf()) tools.push_back(button);
    }
    if (tools.empty()) return false;
    // Read before the cancel below, which clears this reference.
    GameObject* current = game.placingToolItemButtonView.get();
    size_t next = 0;
    // Wraps at the end: with three tools and the last one current, (2 + 1) % 3 gives 0. With no
    // current button next stays 0, the first tool.
    for (size_t i = 0; i < tools.size(); ++i)
        if (tools[i] == current) next = (i + 1) % tools.size();
    ItemBar::CancelPlaceTools(game);
    ItemBar::ChoosePlaceTools(game, tools[next]);
    return true;
}

void PlacementInput::OnUpdate() {
    CampaignGame* game = gameObject()->GetComponent<CampaignGame>();
    if (!game) return;
    Player* player = game->player.get();
    if (!player || player->isDead || player->isPlacingItem) return;
    if (game->storyState > 0) return;  // the opening story's street takes no tools
    // Time stands still while a menu or a tool's own panel is open: the keys are theirs.
    if (Time::timeScale() == 0) return;
    const bool pad = Input::gamepadConnected();
    if (Input::GetKeyDown(Key::T) ||
        (pad && Input::GetGamepadButtonDown(GamepadButton::LeftShoulder))) {
        ChooseNextTool(*game);
        return;
    }
    if (!IsChoosingSpot(*game)) return;
    bool confirm = Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter) ||
                   (pad && Input::GetGamepadButtonDown(GamepadButton::DpadUp));
    bool cancel = Input::GetKeyDown(Key::Backspace) || Input::GetMouseButtonDown(1) ||
                  (pad && Input::GetGamepadButtonDown(GamepadButton::DpadDown));
    Tool* ghost = ItemBar::PlacingTool(*game);
    if (!ghost->thrownObject && Input::touchCount() == 0 && Input::GetMouseButtonDown(0)) {
        // A click on the street, not on a button of the screen, sets a tool down there. (A
        // thrown one goes by its hot key or the confirm button: the click is a shot.)
        Vec3 m = Input::mousePosition();
        ui::EventSystem* events = ui::EventSystem::current();
        if (!(events && events->IsPointerOverUi(Vec2(m.x, m.y)))) confirm = true;
    }
    if (cancel)
        ItemBar::CancelPlaceTools(*game);
    else if (confirm)
        ItemBar::ConfirmPlaceTools(*game);
}

}  // namespace deadlanes
