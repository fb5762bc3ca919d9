#pragma once
// Everything the game reads from the player: keys, the named axes, the mouse, touch fingers, a
// gamepad, typed text. State changes once per frame, at the start of the frame (InputSystem),
// from the SDL events of the window and from injected events (tests and the bot), which are
// queued and applied in the same way and in the order they came.
//
// Screen points are pixels with the origin at the bottom-left corner and y up, as in
// core/screen.h and Camera::ScreenToWorldPoint.
//
// The axes "Horizontal" (left/right arrows, A/D) and "Vertical" (down/up arrows, S/W) are -1, 0 or
// 1 with no smoothing; when the keyboard gives 0 they read the gamepad's left stick (dead zone
// 0.2) or its d-pad instead: the keyboard wins.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, y up
    Vec2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
    // Went down this frame. Stays true when the finger was also lifted within the frame (a quick
    // tap, phase Ended), so a reader still sees the press.
    bool pressedThisFrame = false;
};

enum class GamepadButton : int {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
// Sticks in -1..1 with y up; triggers in 0..1.
enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// One input event as the frame applies it: what the window and the injection calls queue. A
// recorder sees each frame's events in this form, and a player of recordings hands them back.
struct InputEvent {
    enum class Type : uint8_t {
        KeyDown,
        KeyUp,
        KeyRepeat,
        MouseMove,
        MouseButton,
        Scroll,
        Text,
        Touch,
        PadConnected,
        PadButton,
        PadAxis,
        LowMemory,
        Count
    };
    Type type = Type::KeyDown;
    int code = 0;  // key, button, axis or finger
    bool down = false;
    Vec2 position;  // the pointer or finger; the scroll amount
    float value = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string text;
    bool operator==(const InputEvent&) const = default;
};

class Input {
  public:
    // ---- keyboard
    static bool GetKey(Key key);      // held now
    static bool GetKeyDown(Key key);  // went down this frame
    static bool GetKeyUp(Key key);    // went up this frame
    static bool anyKey();
    static bool anyKeyDown();

    // ---- named axes: "Horizontal", "Vertical" (0 for other names)
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name) { return GetAxis(name); }

    // ---- mouse (buttons: 0 left, 1 right, 2 middle)
    static Vec3 mousePosition();
    static Vec2 mouseScrollDelta();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // ---- touch: fingers down now, plus those lifted this frame (phase Ended)
    static int touchCount();
    static const std::vector<Touch>& touches();
    static Touch GetTouch(int index);

    // ---- gamepad (the first one connected)
    static bool gamepadConnected();
    static bool GetGamepadButton(GamepadButton b);
    static bool GetGamepadButtonDown(GamepadButton b);
    static bool GetGamepadButtonUp(GamepadButton b);
    static float GetGamepadAxis(GamepadAxis a);

    // ---- text typed this frame (UTF-8). Backspace adds '\b' and Return '\n', also on key repeat.
    static const std::string& inputString();
    // Name fields ask for text input while they have the focus (SDL_StartTextInput on a window).
    static void StartTextInput();
    static void StopTextInput();
    static bool textInputActive();

    // ---- injection: queued, applied at the start of the next frame like real events
    static void InjectKeyDown(Key key);
    static void InjectKeyUp(Key key);
    // The auto-repeat of a held key: no new press, but Backspace and Return reach inputString.
    static void InjectKeyRepeat(Key key);
    // Moves the pointer and sets the held mouse buttons (bit 0 left, bit 1 right, bit 2 middle).
    static void InjectMouse(Vec2 position, int buttons);
    static void InjectMouseMove(Vec2 position);
    static void InjectMouseButton(int button, bool down);
    static void InjectScroll(Vec2 delta);
    static void InjectText(const std::string& utf8);
    // Began, Moved, Ended or Canceled for a finger.
    static void InjectTouch(int fingerId, Vec2 position, TouchPhase phase);
    static void InjectGamepadConnected(bool connected);
    static void InjectGamepadButton(GamepadButton b, bool down);
    static void InjectGamepadAxis(GamepadAxis a, float value);
    static void InjectLowMemory();

    // ---- recording and playing back a frame's events
    // Sees the events of every frame as it applies them (after the frame's new state is known);
    // nullptr stops it.
    static void SetFrameEventTap(std::function<void(const std::vector<InputEvent>&)> tap);
    // While set, a frame applies the events this returns instead of the queued ones, which it
    // is handed and which are then dropped (a window's and the injection calls' alike); nullptr
    // goes back to the queue.
    static void SetFrameEventSource(
        std::function<std::vector<InputEvent>(std::vector<InputEvent> queued)> source);

    // ---- frame (InputSystem calls these)
    // Clears the per-frame state and applies every queued event.
    static void BeginFrame();
    // Forgets all state and queued events (tests, app start).
    static void Reset();
    // Events waiting for the next frame.
    static size_t pendingEvents();
};

}  // namespace engine
