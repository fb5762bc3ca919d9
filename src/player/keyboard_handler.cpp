#include "player/keyboard_handler.h"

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
    for (int n = 1; n <= 9; ++n) keyBindings["Item" + std::to_string(n)] = digits[n - 1];
}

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

void KeyboardHandler::OnUpdate() {}

}  // namespace deadlanes
