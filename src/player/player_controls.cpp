/*
 * Turns touch, mouse and gamepad input into the player's aiming, attacks, kicks, swaps and
 * reloads. Touches arrive through listeners that OnStarted hangs on the on-screen controls, while
 * the mouse and then the gamepad are polled in OnUpdate. The three share touchMode: touching shows
 * the on-screen controls, and using the mouse or the gamepad hides them. Mouse and gamepad each
 * remember the attack they began, so that letting go of one ends only an attack it started itself.
 */
#include "player/player_controls.h"

#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/event_trigger.h"
#include "engine/ui/joystick.h"
#include "player/keyboard_handler.h"
#include "player/player.h"
#include "player/player_body.h"

using namespace engine;
using engine::ui::EventTrigger;

namespace deadlanes {

DL_REGISTER_COMPONENT(PlayerControls, void)

void PlayerControls::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("player", player);
    v("touchControls", touchControls);
    v("joystick", joystick);
    v("aimArea", aimArea);
    v("attackButton", attackButton);
    v("kickButton", kickButton);
    v("swapButton", swapButton);
    v("meleeSwapButton", meleeSwapButton);
    v("reloadButton", reloadButton);
    v("gamepadAimDistance", gamepadAimDistance);
    v("gamepadAimDeadZone", gamepadAimDeadZone);
    v("touchMode", touchMode);
}

// The assigned player wins over the scene's. It is looked up anew on each call and may be null, so
// callers check it.
Player* PlayerControls::ThePlayer() const {
    if (Player* p = player.get()) return p;
    return Player::Instance();
}

void PlayerControls::OnStarted() {
    // Fills the player's joystick only when it has none, so one assigned beforehand stays.
    if (Player* p = ThePlayer(); p && joystick && !p->joystick) p->joystick = joystick;
    // Buttons act on the scene's player at the moment they are pressed.
    Handle self = handle();
    // Wraps an action as a listener. It captures the handle instead of this, so an event arriving
    // after the component is gone finds nothing and is dropped. The action is a plain function
    // pointer, so the lambdas passed in can't capture anything.
    auto with = [self](void (*act)(Player&, const PointerEvent&)) {
        return [self, act](const PointerEvent& e) {
            auto* controls = dynamic_cast<PlayerControls*>(World::Current()->ComponentAt(self));
            if (!controls) return;
            controls->SetTouchMode(true);
            if (Player* p = controls->ThePlayer()) act(*p, e);
        };
    };
    if (EventTrigger* area = aimArea.get()) {
        // Aims before attacking, so the attack starts towards the pressed point and not the
        // previous one.
        area->AddListener(ui::kPointerDown, with([](Player& p, const PointerEvent& e) {
                              p.UpdatePointerPos(e);
                              p.StartAttack();
                          }));
        area->AddListener(ui::kPointerDrag,
                          with([](Player& p, const PointerEvent& e) { p.UpdatePointerPos(e); }));
        area->AddListener(ui::kPointerUp,
                          with([](Player& p, const PointerEvent&) { p.StopAttack(); }));
    }
    // This button never moves the aim: the attack goes by the last aimed point.
    if (EventTrigger* b = attackButton.get()) {
        b->AddListener(ui::kPointerDown,
                       with([](Player& p, const PointerEvent&) { p.StartAttack(); }));
        b->AddListener(ui::kPointerUp,
                       with([](Player& p, const PointerEvent&) { p.StopAttack(); }));
    }
    if (EventTrigger* b = kickButton.get())
        b->AddListener(ui::kPointerDown, with([](Player& p, const PointerEvent&) { p.Kick(); }));
    if (EventTrigger* b = swapButton.get())
        b->AddListener(ui::kPointerDown,
                       with([](Player& p, const PointerEvent&) { p.SwapWeapon(); }));
    if (EventTrigger* b = meleeSwapButton.get())
        b->AddListener(ui::kPointerDown,
                       with([](Player& p, const PointerEvent&) { p.SwapMeleeWeapon(); }));
    if (EventTrigger* b = reloadButton.get())
        b->AddListener(ui::kPointerDown,
                       with([](Player& p, const PointerEvent&) { p.ReloadWeapon(); }));
    // Brings the controls' visibility in line with the configured mode from the start.
    SetTouchMode(touchMode);
}

// Can be called every frame: the root is switched only when its state differs. The mode is stored
// even with no root assigned.
void PlayerControls::SetTouchMode(bool on) {
    touchMode = on;
    if (GameObject* root = touchControls.get(); root && root->activeSelf() != on)
        root->SetActive(on);
}

void PlayerControls::OnUpdate() {
    if (Input::touchCount() > 0) {
        SetTouchMode(true);
        mouseSeen_ = false;  // the mouse the system makes from fingers does not count
    }
    Player* p = ThePlayer();
    // Touch mode has already been updated by now, so it follows the fingers even with no player or
    // a dead one.
    if (!p || p->isDead) return;
    Mouse(*p);
    Gamepad(*p);
}

void PlayerControls::Mouse(Player& p) {
    if (Input::touchCount() > 0) return;
    Vec3 m = Input::mousePosition();
    Vec2 mouse(m.x, m.y);
    // The first sample after a touch is only a baseline. If the mouse was last at (100, 100) and a
    // finger leaves it at (400, 300), that jump is not a move.
    bool moved = mouseSeen_ && (mouse.x != lastMouse_.x || mouse.y != lastMouse_.y);
    bool pressed = Input::GetMouseButtonDown(0);
    mouseSeen_ = true;
    lastMouse_ = mouse;
    // In touch mode a resting mouse changes nothing. A move, a press or any key hides the
    // on-screen controls, and the same frame's input still goes on to aim or attack.
    if (touchMode) {
        if (!moved && !pressed && !Input::anyKeyDown()) return;
        SetTouchMode(false);
    }
    // The aiming area is the street: a pointer on a button of the screen does not aim (nor
    // does the window's size reach the aim through where its buttons stand).
    ui::EventSystem* events = ui::EventSystem::current();
    // A press on a button that closed its screen at once (the watch's close) is the button's.
    const bool overUi =
        events && (events->IsPointerOverUi(mouse) || (pressed && events->PressBeganOnUi()));
    if ((moved || pressed) && !overUi) p.UpdatePointerPos(mouse);
    if (pressed && !overUi) {
        mouseAttack_ = true;
        p.StartAttack();
    }
    // The release is not tested against the UI, so an attack begun on the street also ends when
    // the button is let go over a control.
    if (mouseAttack_ && !Input::GetMouseButton(0)) {
        mouseAttack_ = false;
        p.StopAttack();
    }
}

void PlayerControls::Gamepad(Player& p) {
    if (!Input::gamepadConnected()) return;
    bool used = false;
    for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
        used = used || Input::GetGamepadButtonDown(static_cast<GamepadButton>(b));
    Vec2 aim(Input::GetGamepadAxis(GamepadAxis::RightX),
             Input::GetGamepadAxis(GamepadAxis::RightY));
    float trigger = Input::GetGamepadAxis(GamepadAxis::RightTrigger);
    float aimLength = std::sqrt(aim.x * aim.x + aim.y * aim.y);
    // The right stick is judged by its length, the left one per axis, so small drift does not hide
    // the touch controls.
    used = used || aimLength > gamepadAimDeadZone || trigger > 0.5f ||
           std::fabs(Input::GetGamepadAxis(GamepadAxis::LeftX)) > 0.5f ||
           std::fabs(Input::GetGamepadAxis(GamepadAxis::LeftY)) > 0.5f;
    if (used && touchMode) SetTouchMode(false);

    // Right stick: the aimed point lies along the stick from the gun, on the screen.
    PlayerBody* rig = p.body.get();
    GameObject* pivot = rig ? rig->gunPivot.get() : nullptr;
    Camera* camera = Camera::main();
    // Dividing by the length leaves only the direction, so how far the stick is pushed does not
    // matter. A stick at (0.3, 0.4) has length 0.5 and direction (0.6, 0.8); with a distance of
    // 200 the point lies (120, 160) from the gun. The dead zone test also keeps a centred stick
    // from dividing by zero.
    if (aimLength > gamepadAimDeadZone && pivot && camera) {
        Vec3 gun = camera->WorldToScreenPoint(pivot->position());
        p.UpdatePointerPos(Vec2(gun.x + aim.x / aimLength * gamepadAimDistance,
                                gun.y + aim.y / aimLength * gamepadAimDistance));
    }
    bool fire = trigger > 0.5f || Input::GetGamepadButton(GamepadButton::RightShoulder);
    // padAttack_ turns a held trigger or shoulder button into one StartAttack and one StopAttack.
    // Changing from one to the other without a gap keeps the same attack going.
    if (fire && !padAttack_) {
        padAttack_ = true;
        if (pivot && camera && p.lastPointerPos.x == 0 && p.lastPointerPos.y == 0) {
            // Never aimed yet: straight ahead.
            Vec3 gun = camera->WorldToScreenPoint(pivot->position());
            p.UpdatePointerPos(Vec2(gun.x + gamepadAimDistance, gun.y));
        }
        p.StartAttack();
    } else if (!fire && padAttack_) {
        padAttack_ = false;
        p.StopAttack();
    }
    // These fire once, on the frame of the press, and need no matching release.
    if (Input::GetGamepadButtonDown(GamepadButton::A)) p.Kick();
    if (Input::GetGamepadButtonDown(GamepadButton::X)) p.ReloadWeapon();
    if (Input::GetGamepadButtonDown(GamepadButton::Y)) p.SwapWeapon();
    if (Input::GetGamepadButtonDown(GamepadButton::B)) p.SwapMeleeWeapon();
    if (Input::GetGamepadButtonDown(GamepadButton::Start)) KeyboardHandler::OpenMenu();
}

}  // namespace deadlanes
