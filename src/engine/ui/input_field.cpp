/*
 * Turns typed input into the text of a single-line field and mirrors it into a Text component.
 * While the field has focus, OnUpdate hands the frame's input string to ProcessTyped, which edits
 * a copy and commits it through SetText, so onValueChanged fires from one place. Focus is held in
 * focused_ and changes in ActivateInputField and DeactivateInputField, which also start and stop
 * text input. Refresh derives the shown text, caret and placeholder from text, focused_ and
 * blink_, so code that changes those calls it afterwards.
 */
#include "engine/ui/input_field.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is the two bytes C3 A9
// and counts as one.
size_t CountChars(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Drops continuation bytes from the end up to and including the lead byte, so a multi-byte
// character goes as a whole. An empty string stays empty.
void PopChar(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

DL_REGISTER_COMPONENT(InputField, Selectable)

void InputField::Fields(FieldVisitor& v) {
    Selectable::Fields(v);
    v("text", text);
    v("textComponent", textComponent);
    v("placeholder", placeholder);
    v("characterLimit", characterLimit);
    v("onValueChanged", onValueChanged);
    v("onEndEdit", onEndEdit);
}

void InputField::RegisterMethods(MethodTable<InputField>& m) {
    m.Add("SetText", &InputField::SetText);
    m.Add("ActivateInputField", &InputField::ActivateInputField);
    m.Add("DeactivateInputField", &InputField::DeactivateInputField);
}

void InputField::OnCreated() {
    Selectable::OnCreated();
    Refresh();
}

void InputField::SetText(const std::string& t) {
    // Setting the same text again fires no event.
    if (t == text) return;
    SetTextWithoutNotify(t);
    onValueChanged.Invoke(Arg::String(text));
}

// characterLimit is not applied here or in SetText; it limits typed characters in ProcessTyped.
void InputField::SetTextWithoutNotify(const std::string& t) {
    text = t;
    Refresh();
}

void InputField::ProcessTyped(const std::string& typed) {
    // Edits go to a copy, so a batch of several characters raises onValueChanged at most once.
    std::string next = text;
    bool end = false;
    for (size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c == '\b') {
            PopChar(next);
        } else if (c == '\n' || c == '\r') {
            end = true;
            // Whatever follows the line end in the same batch is dropped.
            break;
        } else if (static_cast<unsigned char>(c) >= 0x20 || (c & 0x80)) {
            // Whole UTF-8 sequences only, within the limit.
            size_t len = 1;
            unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0xF0)
                len = 4;
            else if (u >= 0xE0)
                len = 3;
            else if (u >= 0xC0)
                len = 2;
            // The limit is tested before each character: with a limit of 3, "abc" takes no more,
            // yet a Backspace earlier in the batch makes room for one.
            if (characterLimit <= 0 || CountChars(next) < static_cast<size_t>(characterLimit))
                next += typed.substr(i, len);
            // Skips the rest of the sequence even when the character was refused; otherwise its
            // continuation bytes would be taken as characters of their own.
            i += len - 1;
        }
    }
    // Committed before the edit ends, so that onEndEdit carries the final text.
    SetText(next);
    if (end) {
        // A selected field gives up the selection, and OnDeselect is the hook that ends the edit;
        // a field focused without being selected is deactivated directly.
        if (EventSystem* es = EventSystem::current(); es && es->selected() == gameObject())
            es->SetSelected(nullptr);
        else
            DeactivateInputField();
    }
}

void InputField::OnUpdate() {
    if (!focused_) return;
    blink_ += World::Current() ? World::Current()->unscaledDeltaTime() : 0;
    // blink_ runs through a one-second cycle, and Refresh shows the caret during its first half.
    if (blink_ >= 1.0f) blink_ -= 1.0f;
    if (!Input::inputString().empty()) {
        ProcessTyped(Input::inputString());
        // Restarts the cycle so the caret is visible right after typing.
        blink_ = 0;
    }
    Refresh();
}

void InputField::OnPointerClick(const PointerEvent&) {
    // Covers a field that is still selected after code ended its edit with DeactivateInputField,
    // which leaves the selection alone.
    if (IsInteractable() && !focused_) ActivateInputField();
}

void InputField::OnSelect() {
    if (IsInteractable()) ActivateInputField();
}

void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::ActivateInputField() {
    // Selection and click can both lead here; the guard keeps StartTextInput to one call per edit.
    if (focused_) return;
    focused_ = true;
    blink_ = 0;
    Input::StartTextInput();
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before onEndEdit runs, so a handler that calls DeactivateInputField again returns at
    // once and the event is not repeated.
    focused_ = false;
    Input::StopTextInput();
    Refresh();
    onEndEdit.Invoke(Arg::String(text));
}

void InputField::Refresh() {
    if (Text* t = textComponent.get()) {
        t->SetText(text);
        // Switched off on every refresh, whatever the content set on the Text.
        t->richText = false;
        t->SetCaret(focused_ && blink_ < 0.5f);
    }
    // The placeholder needs both an empty text and no focus, so it disappears as soon as editing
    // starts.
    if (Text* p = placeholder.get()) p->SetEnabled(text.empty() && !focused_);
}

}  // namespace engine::ui
