/*
 * Registers FixedJoystick under Joystick, whose behaviour it inherits without additions.
 */
#include "engine/ui/fixed_joystick.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(FixedJoystick, Joystick)

}  // namespace engine::ui
