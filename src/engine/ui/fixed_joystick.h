#pragma once
// The joystick kind the player walks with: it stays where the layout put it.
#include "engine/ui/joystick.h"

namespace engine::ui {

class FixedJoystick : public Joystick {
    DL_COMPONENT(FixedJoystick)
};

}  // namespace engine::ui
