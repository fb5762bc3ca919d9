#pragma once
// The player's controls besides the key bindings: the mouse (pointer aims, left button attacks),
// a gamepad (left stick walks through the axes, right stick aims, right trigger attacks, buttons
// kick, reload and swap) and the on-screen touch controls (stick, aiming area, attack, kick, swap,
// melee swap, reload). The touch controls show when the game sees a finger and hide again as soon
// as keys, the mouse or a gamepad are used.
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine::ui {
class EventTrigger;
class Joystick;
}  // namespace engine::ui

namespace deadlanes {

class Player;

class PlayerControls : public engine::Component {
    DL_COMPONENT(PlayerControls)
  public:
    engine::Ref<Player> player;                     // default: the scene's player
    engine::Ref<engine::GameObject> touchControls;  // shown for touch play only
    engine::Ref<engine::ui::Joystick> joystick;     // handed to the player
    engine::Ref<engine::ui::EventTrigger> aimArea;  // press aims and attacks, drag aims
    engine::Ref<engine::ui::EventTrigger> attackButton;
    engine::Ref<engine::ui::EventTrigger> kickButton;
    engine::Ref<engine::ui::EventTrigger> swapButton;
    engine::Ref<engine::ui::EventTrigger> meleeSwapButton;
    engine::Ref<engine::ui::EventTrigger> reloadButton;
    float gamepadAimDistance = 320;  // screen pixels from the gun to the aimed point
    float gamepadAimDeadZone = 0.3f;
    bool touchMode = false;  // set while the touch controls are shown

    void Fields(engine::FieldVisitor& v) override;
    void OnStarted() override;
    void OnUpdate() override;

    // Shows or hides the touch controls.
    void SetTouchMode(bool on);

  private:
    Player* ThePlayer() const;
    void Mouse(Player& p);
    void Gamepad(Player& p);
    bool mouseAttack_ = false;
    bool padAttack_ = false;
    engine::Vec2 lastMouse_;
    bool mouseSeen_ = false;
};

}  // namespace deadlanes
