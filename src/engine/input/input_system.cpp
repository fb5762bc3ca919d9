/*
 * Pumps SDL's event queue once per frame, turns what it finds into queued calls on Input, then has
 * Input apply the whole queue. An event takes one of two paths: HandleSdlEvent consumes the input
 * kinds, and the rest go to the registered listeners. At most one game controller is open at a
 * time; its handle and id, like the listener list, are shared by the whole process rather than
 * held by an InputSystem. Without pumping, frames still run and see only injected input.
 */
#include "engine/input/input_system.h"

#include <SDL.h>

#include <utility>
#include <vector>

#include "engine/core/screen.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/platform/app_services.h"
#include "engine/platform/log.h"

namespace engine {

namespace {

// Ids come from a counter that only grows, so a removed listener's id is not given out again and a
// late second removal cannot hit a newer listener.
struct Listeners {
    std::vector<std::pair<int, std::function<void(const void*)>>> list;
    int next = 1;
};
Listeners& L() {
    static Listeners l;
    return l;
}

// Null here and -1 below go together and mean that no pad is open. SDL's instance ids are not
// negative, so with -1 the events of a pad fail the id checks.
SDL_GameController* gPad = nullptr;
SDL_JoystickID gPadId = -1;

// Letters, digits, function keys and keypad digits are mapped by offset, which needs Key to keep
// each of these runs unbroken and in SDL's order: SDLK_c is two after SDLK_a and gives Key::A + 2,
// which is Key::C. A key without a counterpart gives Key::None.
Key FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    // Keypad 0 is left to the switch: SDL numbers it after keypad 9, while Key has Keypad0 before
    // Keypad1.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return static_cast<Key>(static_cast<int>(Key::Keypad1) + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_KP_0:
            return Key::Keypad0;
        case SDLK_KP_ENTER:
            return Key::KeypadEnter;
        case SDLK_KP_PLUS:
            return Key::KeypadPlus;
        case SDLK_KP_MINUS:
            return Key::KeypadMinus;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button acts as Escape
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_INSERT:
            return Key::Insert;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_AC_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        case SDLK_LALT:
            return Key::LeftAlt;
        case SDLK_RALT:
            return Key::RightAlt;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_MINUS:
            return Key::Minus;
        case SDLK_EQUALS:
            return Key::Equals;
        case SDLK_COMMA:
            return Key::Comma;
        case SDLK_PERIOD:
            return Key::Period;
        case SDLK_SLASH:
            return Key::Slash;
        case SDLK_SEMICOLON:
            return Key::Semicolon;
        case SDLK_QUOTE:
            return Key::Quote;
        case SDLK_LEFTBRACKET:
            return Key::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return Key::RightBracket;
        case SDLK_BACKSLASH:
            return Key::Backslash;
        case SDLK_BACKQUOTE:
            return Key::BackQuote;
        case SDLK_MENU:
            return Key::Menu;
        default:
            return Key::None;
    }
}

// SDL numbers the middle button 2 and the right one 3, the other way round from the game, so
// subtracting 1 would swap them. Other buttons give -1, which the caller drops.
int MouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// The negative side reaches one step further than the positive one, so each is divided by its own
// limit: -32768 gives exactly -1 and 32767 exactly 1. SDL's stick y grows downward; with flipY a
// stick pushed fully up, raw -32768, reads 1.
float AxisValue(Sint16 raw, bool flipY) {
    float v = raw < 0 ? raw / 32768.0f : raw / 32767.0f;
    return flipY ? -v : v;
}

// A stick or trigger of the open pad: SDL's axis as the game's, sticks up as positive.
void InjectPadAxis(Uint8 axis, Sint16 value) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            Input::InjectGamepadAxis(GamepadAxis::LeftX, AxisValue(value, false));
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            Input::InjectGamepadAxis(GamepadAxis::LeftY, AxisValue(value, true));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            Input::InjectGamepadAxis(GamepadAxis::RightX, AxisValue(value, false));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            Input::InjectGamepadAxis(GamepadAxis::RightY, AxisValue(value, true));
            break;
        // SDL reports triggers from 0 to 32767, so the same conversion yields 0..1 here.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            Input::InjectGamepadAxis(GamepadAxis::LeftTrigger, AxisValue(value, false));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            Input::InjectGamepadAxis(GamepadAxis::RightTrigger, AxisValue(value, false));
            break;
        default:
            break;
    }
}

// The first pad opened stays the one in use. A pad present at start can be offered twice, by the
// constructor's scan and by SDL's device-added event; the first check ignores the second offer.
void OpenPad(int deviceIndex) {
    if (gPad || !SDL_IsGameController(deviceIndex)) return;
    gPad = SDL_GameControllerOpen(deviceIndex);
    if (!gPad) return;
    // Device indices shift as pads come and go, and later events carry the instance id, so that is
    // what is kept.
    gPadId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gPad));
    Input::InjectGamepadConnected(true);
    Log::Info(std::string("Input: gamepad connected: ") +
              (SDL_GameControllerName(gPad) ? SDL_GameControllerName(gPad) : "?"));
}

// Clearing the id as well makes events of the closed pad that are still waiting in SDL's queue
// fail the id checks.
void ClosePad() {
    if (!gPad) return;
    SDL_GameControllerClose(gPad);
    gPad = nullptr;
    gPadId = -1;
    Input::InjectGamepadConnected(false);
}

}  // namespace

InputSystem::InputSystem(bool pumpSdlEvents) : pump_(pumpSdlEvents) {
    // Must come before the pads are opened: Reset drops queued events, and with them the connected
    // event that OpenPad queues.
    Input::Reset();
    // SDL counts the starts of a subsystem, so the flag is set only on success and the destructor
    // answers it with exactly one quit.
    if (pump_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        openedPadSubsystem_ = true;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
    }
}

InputSystem::~InputSystem() {
    if (openedPadSubsystem_) {
        // The pad has to be closed while the controller subsystem is still running. Unlike
        // ClosePad, this queues no disconnect event.
        if (gPad) {
            SDL_GameControllerClose(gPad);
            gPad = nullptr;
            gPadId = -1;
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
}

std::unique_ptr<System> InputSystem::Create(World&, const EngineOptions& options) {
    // Only a real window delivers events; headless and offscreen runs read injected input only.
    return std::make_unique<InputSystem>(!options.headless &&
                                         options.render == RenderBackend::Window);
}

void InputSystem::PollInput(World&) {
    if (pump_ && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (HandleSdlEvent(&e)) continue;
            if (e.type == SDL_QUIT) RequestQuit();
            // Because the calls go through a copy, a listener added or removed during them changes
            // who is called only from the next event on.
            auto listeners = L().list;  // a listener may remove itself
            for (auto& [id, fn] : listeners) fn(&e);
        }
    }
    // Runs after the polling, so events read just now count for this frame, and runs without a
    // window too, so injected events are applied.
    Input::BeginFrame();
}

// True means consumed, even if nothing was queued, as for an unmapped key; listeners see only the
// events that give false.
bool InputSystem::HandleSdlEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Key k = FromSdl(e.key.keysym.sym);
            if (k == Key::None) return true;
            if (e.type == SDL_KEYUP)
                Input::InjectKeyUp(k);
            else if (e.key.repeat)
                Input::InjectKeyRepeat(k);
            else
                Input::InjectKeyDown(k);
            return true;
        }
        case SDL_TEXTINPUT:
            Input::InjectText(e.text.text);
            return true;
        case SDL_TEXTEDITING:
            return true;
        case SDL_MOUSEMOTION:
            Input::InjectMouseMove(Screen::FromWindowPoint(e.motion.x, e.motion.y));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The pointer moves first, so the press or release is applied at the point where it
            // happened, even without a motion event before it.
            Input::InjectMouseMove(Screen::FromWindowPoint(e.button.x, e.button.y));
            int b = MouseButtonIndex(e.button.button);
            if (b >= 0) Input::InjectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::InjectScroll(Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) *
                                dir);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger coordinates are fractions of the window, y down.
            Vec2 p(e.tfinger.x * Screen::width(), (1.0f - e.tfinger.y) * Screen::height());
            // With a screen of 800 by 600, a finger at (0.25, 0.25) has become the point (200,
            // 450).
            TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
            Input::InjectTouch(static_cast<int>(e.tfinger.fingerId), p, phase);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            OpenPad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // In this event "which" is an instance id, whereas in the added event above it is a
            // device index.
            if (gPad && e.cdevice.which == gPadId) ClosePad();
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            // The cast below relies on GamepadButton listing its buttons in SDL's order. SDL knows
            // further buttons from number 15 (Count) on, such as paddles, and these are dropped.
            if (e.cbutton.which != gPadId ||
                e.cbutton.button >= static_cast<int>(GamepadButton::Count))
                return true;
            Input::InjectGamepadButton(static_cast<GamepadButton>(e.cbutton.button),
                                       e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.which == gPadId) InjectPadAxis(e.caxis.axis, e.caxis.value);
            return true;
        case SDL_APP_LOWMEMORY:
            Input::InjectLowMemory();
            return true;
        default:
            return false;
    }
}

int InputSystem::AddSdlEventListener(std::function<void(const void*)> listener) {
    int id = L().next++;
    L().list.emplace_back(id, std::move(listener));
    return id;
}

// An unknown id does nothing. The loop must end right after the erase, which invalidates its
// iterator.
void InputSystem::RemoveSdlEventListener(int id) {
    auto& list = L().list;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == id) {
            list.erase(it);
            return;
        }
}

DL_REGISTER_SYSTEM(InputSystem, 100)

}  // namespace engine
