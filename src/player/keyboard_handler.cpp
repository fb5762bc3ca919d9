/*
 * Turns key presses into calls on the player and the game. OnUpdate goes through the names in
 * BindingOrder, looks each one up in keyBindings and acts if its key went down this frame. The map
 * decides which key belongs to a name, while the list decides which names are tested and in what
 * order.
 */
#include "player/keyboard_handler.h"

#include "campaign/campaign_game.h"
#include "engine/core/component_class.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(KeyboardHandler, void)

KeyboardHandler::KeyboardHandler() {
    keyBindings = {{"Menu", Key::Escape},   {"Kick", Key::Space},     {"Kick2", Key::LeftControl},
                   {"Reload", Key::R},      {"SwitchWeapon", Key::Q}, {"SwitchMeleWeapon", Key::E},
                   {"WaveStart", Key::Tab}, {"Intro", Key::F1}};
    const Key digits[] = {Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4, Key::Alpha5,
                          Key::Alpha6, Key::Alpha7, Key::Alpha8, Key::Alpha9};
    // Adds "Item1" to "Item9" on the digit keys 1 to 9; the array starts at 0, hence n - 1.
    for (int n = 1; n <= 9; ++n) keyBindings["Item" + std::to_string(n)] = digits[n - 1];
}

// A separate list because a std::map iterates in alphabetical order, which would put "Intro"
// before "Menu". It is built on the first call and shared afterwards.
const std::vector<std::string>& KeyboardHandler::BindingOrder() {
    static const std::vector<std::string> order = [] {
        std::vector<std::string> o{
            "Menu",   "Kick",      "Kick2", "SwitchWeapon", "SwitchMeleWeapon",
            "Reload", "WaveStart", "Intro"};
        for (int n = 1; n <= 9; ++n) o.push_back("Item" + std::to_string(n));
        return o;
    }();
    return order;
}

namespace {
// The playground's settings panel, reached by its class and method names.
void OpenPlaygroundSettings() {
    const ComponentClass* panel = ComponentRegistry::Find("PlaygroundSetting");
    const Method* open = panel ? panel->FindMethod("Open") : nullptr;
    if (!open) return;
    // Goes through the components until one is of the panel's class or derived from it, and opens
    // only that one. If the class, the method or an instance is absent, the key does nothing.
    for (Component* c : World::Current()->FindObjectsOfType<Component>())
        if (c->GetClass().IsA(*panel)) {
            (*open)(*c, Arg::None());
            return;
        }
}
}  // namespace

void KeyboardHandler::OpenMenu() {
    CampaignGame* game = CampaignGame::Instance();
    if (!game) return;
    if (game->isPlayground)
        OpenPlaygroundSettings();
    else
        game->Pause();
}

void KeyboardHandler::OnUpdate() {
    CampaignGame* game = CampaignGame::Instance();
    if (!game || !Input::anyKeyDown()) return;
    Player* player = game->player.get();
    for (const std::string& name : BindingOrder()) {
        auto binding = keyBindings.find(name);
        // A name removed from keyBindings is skipped, which switches that action off.
        if (binding == keyBindings.end() || !Input::GetKeyDown(binding->second)) continue;
        if (name == "Menu") {
            OpenMenu();
        } else if (name == "Kick" || name == "Kick2") {
            if (player) player->Kick();
        } else if (name == "SwitchWeapon") {
            if (player) player->SwapWeapon();
        } else if (name == "SwitchMeleWeapon") {
            if (player) player->SwapMeleeWeapon();
        } else if (name == "Reload") {
            if (player) player->ReloadWeapon();
        } else if (name == "WaveStart") {
            // This action, like the menu and the intro, needs only the game, so it works without a
            // player too.
            game->NextWave();
        } else if (name == "Intro") {
            game->ShowIntro();
        } else if (player) {
            // Only the item names reach this branch: "Item3" gives "3" and so index 2. A new name
            // in BindingOrder needs its own branch above, because std::stoi throws on text that is
            // not a number.
            player->ThrownItem(std::stoi(name.substr(4)) - 1);
        }
    }
}

}  // namespace deadlanes
