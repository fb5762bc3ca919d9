/*
 * Turns queued input events into a per-frame snapshot that game code can poll. The Inject calls
 * append events to a queue in one shared state; BeginFrame clears what belonged to the previous
 * frame, takes the queue, lets an optional source replace the events, applies them in order and
 * then shows them to an optional tap. The queries read that snapshot, so an injected event is not
 * visible until the next BeginFrame. BeginFrame therefore has to run once per frame, before the
 * code that asks about keys, buttons, touches or axes. A table of key names at the end converts
 * keys to text and back.
 */
#include "engine/input/input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <cmath>

#include "engine/platform/app_services.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kMouseButtons = 3;
constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
constexpr int kPadAxes = static_cast<int>(GamepadAxis::Count);
// Stick deflection below this counts as rest in PadAxis, which then looks at the D-pad instead.
constexpr float kStickDeadZone = 0.2f;

using EventType = InputEvent::Type;
using QueuedEvent = InputEvent;

// Held flags, pointer position, pad axes and the connection last until an event changes them; down
// and up flags, scroll and text describe one frame and are cleared by BeginFrame. A key pressed
// and released within one frame ends with held false but both down and up true, so a quick tap is
// not lost.
struct State {
    std::bitset<kKeys> held, down, up;
    Vec2 mouse;
    Vec2 scroll;
    std::array<bool, kMouseButtons> mouseHeld{}, mouseDown{}, mouseUp{};
    std::vector<Touch> touches;
    bool padConnected = false;
    std::array<bool, kPadButtons> padHeld{}, padDown{}, padUp{};
    std::array<float, kPadAxes> padAxes{};
    std::string text;
    bool textInput = false;
    std::vector<QueuedEvent> queue;
    std::function<void(const std::vector<InputEvent>&)> tap;
    // Gets the frame's queued events and returns the ones to apply in their place, so it can add,
    // drop or replace input.
    std::function<std::vector<InputEvent>(std::vector<InputEvent>)> source;
};

// A function-local static is built on first use, so code that runs during static initialization in
// another .cpp can already call in here.
State& S() {
    static State s;
    return s;
}

// Value 0 is Key::None and is rejected too. The bitsets are indexed without a bounds check, so key
// codes have to pass here first.
bool ValidKey(Key k) {
    return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeys;
}
int KeyIndex(Key k) {
    return static_cast<int>(k);
}

QueuedEvent Make(EventType type, int code = 0, bool down = false) {
    QueuedEvent e;
    e.type = type;
    e.code = code;
    e.down = down;
    return e;
}

void Push(QueuedEvent e) {
    S().queue.push_back(std::move(e));
}

// Keeps one entry per finger id. Began adds or restarts the entry, Moved shifts it, and a lift
// leaves it in the list for the rest of the frame so that readers can see it end.
void ApplyTouch(State& s, const QueuedEvent& e) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [&](const Touch& t) { return t.fingerId == e.code; });
    if (e.phase == TouchPhase::Began) {
        if (it == s.touches.end()) {
            s.touches.push_back(Touch{e.code, e.position, {}, TouchPhase::Began, true});
        } else {
            // The finger is still listed, for example when it was lifted and put down again within
            // one frame: the entry is reused, so an id never appears twice.
            it->deltaPosition = e.position - it->position;
            it->position = e.position;
            it->phase = TouchPhase::Began;
            it->pressedThisFrame = true;
        }
        return;
    }
    if (it == s.touches.end()) return;  // a move or lift of a finger we never saw go down
    // Several moves in one frame add up: from x 10 to 14 and then to 20 gives 4 + 6 = 10, the
    // whole distance of the frame.
    it->deltaPosition += e.position - it->position;
    it->position = e.position;
    if (e.phase == TouchPhase::Moved) {
        // A finger that lands and moves in the same frame stays Began; otherwise code waiting for
        // that phase would miss the touch.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
        it->phase = e.phase;  // Ended or Canceled: reported for this frame, gone in the next
    }
}

// Applies one event to the snapshot. Edges are set only when the held state really changes, so a
// second press without a release gives no new down edge. Key codes must be valid already; mouse
// and pad codes are checked here.
void Apply(State& s, const QueuedEvent& e) {
    switch (e.type) {
        case EventType::KeyDown:
            if (!s.held[e.code]) {
                s.held[e.code] = true;
                s.down[e.code] = true;
            }
            // A first press also types its character, so Backspace and the Enter keys reach the
            // text through the same code as their repeats.
            [[fallthrough]];
        case EventType::KeyRepeat:
            // Editing keys travel as control characters within the text, which keeps them in order
            // with typed characters: "a", Backspace, "b" in one frame arrives as a, \b, b.
            if (e.code == KeyIndex(Key::Backspace)) s.text += '\b';
            if (e.code == KeyIndex(Key::Return) || e.code == KeyIndex(Key::KeypadEnter))
                s.text += '\n';
            break;
        case EventType::KeyUp:
            if (s.held[e.code]) {
                s.held[e.code] = false;
                s.up[e.code] = true;
            }
            break;
        case EventType::MouseMove:
            s.mouse = e.position;
            break;
        case EventType::MouseButton:
            if (e.code < 0 || e.code >= kMouseButtons) break;
            if (e.down && !s.mouseHeld[e.code]) s.mouseDown[e.code] = true;
            if (!e.down && s.mouseHeld[e.code]) s.mouseUp[e.code] = true;
            s.mouseHeld[e.code] = e.down;
            break;
        case EventType::Scroll:
            s.scroll += e.position;
            break;
        case EventType::Text:
            s.text += e.text;
            break;
        case EventType::Touch:
            ApplyTouch(s, e);
            break;
        case EventType::PadConnected:
            s.padConnected = e.down;
            // Losing the pad releases its held buttons with an up edge and centres the axes;
            // without this a button held at that moment would stay held.
            if (!e.down) {
                for (int i = 0; i < kPadButtons; ++i)
                    if (s.padHeld[i]) s.padUp[i] = true;
                s.padHeld.fill(false);
                s.padAxes.fill(0);
            }
            break;
        case EventType::PadButton:
            if (e.code < 0 || e.code >= kPadButtons) break;
            if (e.down && !s.padHeld[e.code]) s.padDown[e.code] = true;
            if (!e.down && s.padHeld[e.code]) s.padUp[e.code] = true;
            s.padHeld[e.code] = e.down;
            break;
        case EventType::PadAxis:
            if (e.code >= 0 && e.code < kPadAxes) s.padAxes[e.code] = e.value;
            break;
        case EventType::LowMemory:
            // The handlers run while the frame's events are still being applied, so they see the
            // input as it stands after the events before this one.
            NotifyLowMemory();
            break;
        case EventType::Count:
            break;
    }
}

// Two keys serve each direction and count once together. Opposite directions cancel out: left and
// right held give 1 - 1 = 0.
float KeyAxis(Key negative1, Key negative2, Key positive1, Key positive2) {
    const State& s = S();
    float v = 0;
    if (s.held[KeyIndex(positive1)] || s.held[KeyIndex(positive2)]) v += 1;
    if (s.held[KeyIndex(negative1)] || s.held[KeyIndex(negative2)]) v -= 1;
    return v;
}

float PadAxis(GamepadAxis stick, GamepadButton negative, GamepadButton positive) {
    const State& s = S();
    if (!s.padConnected) return 0;
    float v = s.padAxes[static_cast<int>(stick)];
    // Past the dead zone the value is passed on without rescaling: 0.2 gives 0.2, while 0.19 is
    // ignored and the D-pad decides.
    if (std::fabs(v) >= kStickDeadZone) return Clamp(v, -1.0f, 1.0f);
    float d = 0;
    if (s.padHeld[static_cast<int>(positive)]) d += 1;
    if (s.padHeld[static_cast<int>(negative)]) d -= 1;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- queries

bool Input::GetKey(Key key) {
    return ValidKey(key) && S().held[KeyIndex(key)];
}
bool Input::GetKeyDown(Key key) {
    return ValidKey(key) && S().down[KeyIndex(key)];
}
bool Input::GetKeyUp(Key key) {
    return ValidKey(key) && S().up[KeyIndex(key)];
}
bool Input::anyKey() {
    const State& s = S();
    return s.held.any() ||
           std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
    const State& s = S();
    return s.down.any() ||
           std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

// Keys win over the pad. When the keys give 0, including when opposite keys cancel, the pad is
// asked.
float Input::GetAxis(const std::string& name) {
    if (name == "Horizontal") {
        float k = KeyAxis(Key::LeftArrow, Key::A, Key::RightArrow, Key::D);
        return k != 0
                   ? k
                   : PadAxis(GamepadAxis::LeftX, GamepadButton::DpadLeft, GamepadButton::DpadRight);
    }
    if (name == "Vertical") {
        float k = KeyAxis(Key::DownArrow, Key::S, Key::UpArrow, Key::W);
        return k != 0 ? k
                      : PadAxis(GamepadAxis::LeftY, GamepadButton::DpadDown, GamepadButton::DpadUp);
    }
    // Remembers the last unknown name, so asking for the same one each frame logs it once. Two
    // unknown names asked in turn are logged every time.
    static std::string warned;
    if (warned != name) {
        warned = name;
        Log::Warning("Input: no axis named '" + name + "' (known: Horizontal, Vertical)");
    }
    return 0;
}

Vec3 Input::mousePosition() {
    return Vec3(S().mouse, 0);
}
Vec2 Input::mouseScrollDelta() {
    return S().scroll;
}
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < kMouseButtons && S().mouseHeld[b];
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < kMouseButtons && S().mouseDown[b];
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < kMouseButtons && S().mouseUp[b];
}

int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
const std::vector<Touch>& Input::touches() {
    return S().touches;
}
// An index outside the list gives a default Touch instead of reading past the end.
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}

bool Input::gamepadConnected() {
    return S().padConnected;
}
bool Input::GetGamepadButton(GamepadButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().padHeld[i];
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().padDown[i];
}
bool Input::GetGamepadButtonUp(GamepadButton b) {
    int i = static_cast<int>(b);
    return i >= 0 && i < kPadButtons && S().padUp[i];
}
// The raw axis value, without the dead zone and clamping that GetAxis applies; 0 while no pad is
// connected.
float Input::GetGamepadAxis(GamepadAxis a) {
    int i = static_cast<int>(a);
    return i >= 0 && i < kPadAxes && S().padConnected ? S().padAxes[i] : 0;
}

const std::string& Input::inputString() {
    return S().text;
}
bool Input::textInputActive() {
    return S().textInput;
}

void Input::StartTextInput() {
    // SDL is called only when its video part is running. The flag is set either way, so text input
    // can also be switched on without a window.
    if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_IsTextInputActive()) SDL_StartTextInput();
    S().textInput = true;
}

void Input::StopTextInput() {
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive()) SDL_StopTextInput();
    S().textInput = false;
}

// ---------------------------------------------------------------- injection

void Input::InjectKeyDown(Key key) {
    if (ValidKey(key)) Push(Make(EventType::KeyDown, KeyIndex(key), true));
}
void Input::InjectKeyUp(Key key) {
    if (ValidKey(key)) Push(Make(EventType::KeyUp, KeyIndex(key), false));
}
// Bit b of buttons is the state of button b: 5 (binary 101) presses 0 and 2 and releases 1. The
// move is queued first, so the buttons change at the new position.
void Input::InjectMouse(Vec2 position, int buttons) {
    InjectMouseMove(position);
    for (int b = 0; b < kMouseButtons; ++b) InjectMouseButton(b, (buttons >> b) & 1);
}
void Input::InjectMouseMove(Vec2 position) {
    QueuedEvent e = Make(EventType::MouseMove);
    e.position = position;
    Push(std::move(e));
}
void Input::InjectMouseButton(int button, bool down) {
    Push(Make(EventType::MouseButton, button, down));
}
void Input::InjectScroll(Vec2 delta) {
    QueuedEvent e = Make(EventType::Scroll);
    e.position = delta;
    Push(std::move(e));
}
void Input::InjectText(const std::string& utf8) {
    QueuedEvent e = Make(EventType::Text);
    e.text = utf8;
    Push(std::move(e));
}
void Input::InjectTouch(int fingerId, Vec2 position, TouchPhase phase) {
    QueuedEvent e = Make(EventType::Touch, fingerId);
    e.position = position;
    // ApplyTouch stores any phase other than Began and Moved as it is, so Stationary would
    // overwrite the Began of a finger that landed in the same frame. As a move it keeps that
    // phase.
    e.phase = phase == TouchPhase::Stationary ? TouchPhase::Moved : phase;
    Push(std::move(e));
}
void Input::InjectGamepadConnected(bool connected) {
    Push(Make(EventType::PadConnected, 0, connected));
}
void Input::InjectGamepadButton(GamepadButton b, bool down) {
    Push(Make(EventType::PadButton, static_cast<int>(b), down));
}
void Input::InjectGamepadAxis(GamepadAxis a, float value) {
    QueuedEvent e = Make(EventType::PadAxis, static_cast<int>(a));
    e.value = value;
    Push(std::move(e));
}
void Input::InjectLowMemory() {
    Push(Make(EventType::LowMemory));
}

// Adds to the text for Backspace and the Enter keys without a down edge or a change of the held
// state.
void Input::InjectKeyRepeat(Key key) {
    if (ValidKey(key)) Push(Make(EventType::KeyRepeat, KeyIndex(key), true));
}

// ---------------------------------------------------------------- frame

void Input::BeginFrame() {
    State& s = S();
    s.down.reset();
    s.up.reset();
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    s.scroll = {};
    s.text.clear();
    // Touches that ended last frame have now been visible for one frame and go, before the new
    // events can bring the same finger id back.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) {
                                       return t.phase == TouchPhase::Ended ||
                                              t.phase == TouchPhase::Canceled;
                                   }),
                    s.touches.end());
    // A resting finger may send no events, so the remaining touches start out as Stationary with
    // no movement, and this frame's events change that where needed.
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        t.pressedThisFrame = false;
    }
    // Handlers of the low-memory notice may queue more events: those wait for the next frame.
    std::vector<QueuedEvent> events;
    // Swapping also keeps the loop below valid: an event pushed while it runs lands in the emptied
    // queue and not in the vector being walked.
    events.swap(s.queue);
    if (s.source) events = s.source(std::move(events));
    for (const QueuedEvent& e : events) {
        // Codes out of range (a damaged recording) are dropped, as the injection calls drop them.
        if (e.type >= EventType::Count) continue;
        // This check is what allows Apply to index the key bitsets without one of its own.
        if ((e.type == EventType::KeyDown || e.type == EventType::KeyUp ||
             e.type == EventType::KeyRepeat) &&
            !ValidKey(static_cast<Key>(e.code)))
            continue;
        Apply(s, e);
    }
    // The tap gets the list as the source returned it, after it was applied, including events the
    // loop skipped.
    if (s.tap) s.tap(events);
}

void Input::SetFrameEventTap(std::function<void(const std::vector<InputEvent>&)> tap) {
    S().tap = std::move(tap);
}

void Input::SetFrameEventSource(
    std::function<std::vector<InputEvent>(std::vector<InputEvent>)> source) {
    S().source = std::move(source);
}

// Forgets held input, touches and queued events without reporting releases. The text input flag
// stays because SDL's own text input is not stopped here, and the tap and source stay installed.
void Input::Reset() {
    State& s = S();
    bool text = s.textInput;
    auto tap = std::move(s.tap);
    auto source = std::move(s.source);
    s = State{};
    s.textInput = text;
    s.tap = std::move(tap);
    s.source = std::move(source);
}

size_t Input::pendingEvents() {
    return S().queue.size();
}

// ---------------------------------------------------------------- key names

namespace {
// Indexed by the value of Key, so the entries must follow the order of that enum. A new key needs
// its name at the same place: a list that is too short still compiles, but leaves null pointers at
// the end that KeyFromName would try to read.
const char* const kKeyNames[kKeys] = {
    "None",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "Alpha0",
    "Alpha1",
    "Alpha2",
    "Alpha3",
    "Alpha4",
    "Alpha5",
    "Alpha6",
    "Alpha7",
    "Alpha8",
    "Alpha9",
    "Keypad0",
    "Keypad1",
    "Keypad2",
    "Keypad3",
    "Keypad4",
    "Keypad5",
    "Keypad6",
    "Keypad7",
    "Keypad8",
    "Keypad9",
    "KeypadEnter",
    "KeypadPlus",
    "KeypadMinus",
    "Space",
    "Return",
    "Escape",
    "Backspace",
    "Tab",
    "Delete",
    "Insert",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "LeftShift",
    "RightShift",
    "LeftControl",
    "RightControl",
    "LeftAlt",
    "RightAlt",
    "UpArrow",
    "DownArrow",
    "LeftArrow",
    "RightArrow",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "Minus",
    "Equals",
    "Comma",
    "Period",
    "Slash",
    "Semicolon",
    "Quote",
    "LeftBracket",
    "RightBracket",
    "Backslash",
    "BackQuote",
    "Menu",
};
}  // namespace

const char* KeyName(Key key) {
    return ValidKey(key) ? kKeyNames[KeyIndex(key)] : "None";
}

// Ignores case, so "space" and "SPACE" both find the entry "Space". The search starts after
// "None", and an unknown name gives Key::None as well. Each call lowers the names one by one until
// it finds a match, so keep the result rather than looking it up every frame.
Key KeyFromName(const std::string& name) {
    auto lower = [](std::string s) {
        // std::tolower is undefined for negative values, which a plain char can hold for bytes
        // above 127; hence the cast to unsigned char.
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::string wanted = lower(name);
    for (int i = 1; i < kKeys; ++i)
        if (lower(kKeyNames[i]) == wanted) return static_cast<Key>(i);
    return Key::None;
}

}  // namespace engine
