/*
 * Decides which input the player is using and makes each hint follow it. ActiveInput keeps one
 * state for the whole program and reads the devices at most once a frame through Current, however
 * many hints ask. Each hint then turns the kind into a text, and an empty text means that its
 * plate is hidden.
 */
#include "frontend/input_hint.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(InputHint, void)

namespace {

struct State {
    InputKind kind = InputKind::Keyboard;
    // No frame has been read yet, so the first call of Current does read the input.
    long frame = -1;
    engine::Vec2 mouse;
    bool mouseSeen = false;
};

State& S() {
    static State s;
    return s;
}

// Buttons count on the frame they go down, sticks and the trigger only past half way, so a stick
// that rests slightly off centre does not take over the hints.
bool GamepadUsed() {
    using engine::GamepadAxis;
    using engine::GamepadButton;
    using engine::Input;
    if (!Input::gamepadConnected()) return false;
    for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
        if (Input::GetGamepadButtonDown(static_cast<GamepadButton>(b))) return true;
    for (GamepadAxis a : {GamepadAxis::LeftX, GamepadAxis::LeftY, GamepadAxis::RightX,
                          GamepadAxis::RightY, GamepadAxis::RightTrigger})
        if (std::fabs(Input::GetGamepadAxis(a)) > 0.5f) return true;
    return false;
}

}  // namespace

void ActiveInput::Update() {
    using engine::Input;
    State& s = S();
    s.frame = engine::Time::frameCount();
    if (Input::touchCount() > 0) {
        s.kind = InputKind::Touch;
        // Forgetting the mouse also means that its next position is only stored, not taken for a
        // movement from the old one.
        s.mouseSeen = false;  // the mouse the system makes from fingers does not count
        return;
    }
    const engine::Vec3 m = Input::mousePosition();
    const engine::Vec2 mouse(m.x, m.y);
    const bool moved = s.mouseSeen && (mouse.x != s.mouse.x || mouse.y != s.mouse.y);
    s.mouse = mouse;
    s.mouseSeen = true;
    // Keyboard and mouse are tested first and win when a gamepad is used in the same frame. With
    // nothing used, the last kind stays.
    if (Input::anyKeyDown() || moved || Input::GetMouseButtonDown(0) ||
        Input::GetMouseButtonDown(1))
        s.kind = InputKind::Keyboard;
    else if (GamepadUsed())
        s.kind = InputKind::Gamepad;
}

InputKind ActiveInput::Current() {
    if (S().frame != engine::Time::frameCount()) Update();
    return S().kind;
}

void ActiveInput::Reset() {
    S() = State{};
}

const char* ActiveInput::Name(InputKind kind) {
    switch (kind) {
        case InputKind::Keyboard:
            return "keyboard";
        case InputKind::Gamepad:
            return "gamepad";
        case InputKind::Touch:
            return "touch";
    }
    return "keyboard";
}

void InputHint::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("target", target);
    v("label", label);
    v("keyText", keyText);
    v("padText", padText);
    v("keepText", keepText);
    v("keyPlate", keyPlate);
    v("padPlate", padPlate);
}

std::string InputHint::TextFor(InputKind kind) const {
    switch (kind) {
        case InputKind::Keyboard:
            // The label's own text is returned, so Refresh finds no difference and leaves it
            // alone.
            if (keepText) return label.get() ? label->GetText() : "";
            return keyText;
        case InputKind::Gamepad:
            return padText;
        case InputKind::Touch:
            return "";
    }
    return "";
}

void InputHint::Refresh() {
    const InputKind kind = ActiveInput::Current();
    const std::string text = TextFor(kind);
    // An empty text is never written: the label keeps its last words while the plate is hidden.
    // The comparison spares the label a SetText on every frame.
    if (engine::ui::Text* t = label.get(); t && !text.empty() && t->GetText() != text)
        t->SetText(text);
    engine::GameObject* plate = target.get();
    if (!plate) plate = label.get() ? label->gameObject() : nullptr;
    // A hint that sits on the plate itself changes only the label, not the picture or the
    // visibility.
    if (!plate || plate == gameObject()) return;
    // Touch gets the key picture too, but its text is empty, so the plate is hidden below.
    const engine::Sprite* picture = kind == InputKind::Gamepad ? padPlate : keyPlate;
    if (auto* image = plate->GetComponent<engine::ui::Image>(); image && picture)
        image->sprite = picture;
    // A plate that is already off is not marked as hidden by this hint, so a later change back to
    // the keyboard does not switch it on.
    if (text.empty() && plate->activeSelf()) {
        plate->SetActive(false);
        hidPlate_ = true;
    } else if (!text.empty() && hidPlate_) {
        plate->SetActive(true);
        hidPlate_ = false;
    }
}

}  // namespace deadlanes
