#pragma once
// The desktop key bindings of the game scenes. Each binding acts on the frame its key goes down;
// several may act in one frame. Nothing acts in a scene without a game controller.
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/input/key.h"

namespace deadlanes {

class KeyboardHandler : public engine::Component {
    DL_COMPONENT(KeyboardHandler)
  public:
    KeyboardHandler();

    // Binding name -> key; filled when the component is made.
    std::map<std::string, engine::Key> keyBindings;

    void OnUpdate() override;

    // "Menu": the playground's settings panel, or the campaign's pause.
    static void OpenMenu();

    // The bindings in the order they are tested.
    static const std::vector<std::string>& BindingOrder();
};

}  // namespace deadlanes
