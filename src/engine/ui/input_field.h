#pragma once
// A one-line text field. Selecting it (a click) starts text input; typed text is appended,
// Backspace removes the last character, Return or selecting something else ends the edit and
// fires onEndEdit with the text. The placeholder shows while the text is empty.
#include <string>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Text;

class InputField : public Selectable {
    DL_COMPONENT(InputField)
  public:
    std::string text;
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;  // 0: none (counted in characters, not bytes)
    Event onValueChanged;
    Event onEndEdit;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<InputField>& m);
    void OnCreated() override;
    void OnUpdate() override;
    void OnPointerClick(const PointerEvent& e) override;
    void OnSelect() override;
    void OnDeselect() override;

    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    bool IsFocused() const { return focused_; }
    // Applies typed text: UTF-8, '\b' removes the last character, '\n' ends the edit.
    void ProcessTyped(const std::string& typed);
    void ActivateInputField();
    void DeactivateInputField();

  private:
    void Refresh();
    bool focused_ = false;
    float blink_ = 0;
};

}  // namespace engine::ui
