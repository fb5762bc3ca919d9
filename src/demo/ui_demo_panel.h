#pragma once
// The interface demo screen's reactions: a click counter, the slider's value, the night-mode
// switch, a greeting for the typed name and the joystick's read-out.
#include <string>

#include "engine/core/component.h"

namespace engine::ui {
class Image;
class Joystick;
class Text;
}  // namespace engine::ui

namespace deadlanes {

class UiDemoPanel : public engine::Component {
    DL_COMPONENT(UiDemoPanel)
  public:
    engine::Ref<engine::ui::Text> clicksText;
    engine::Ref<engine::ui::Text> valueText;
    engine::Ref<engine::ui::Text> nameText;
    engine::Ref<engine::ui::Text> joystickText;
    engine::Ref<engine::ui::Text> formatsText;
    engine::Ref<engine::ui::Joystick> joystick;
    engine::Ref<engine::ui::Image> background;
    engine::Color dayColor{0.16f, 0.2f, 0.26f, 0.92f};
    engine::Color nightColor{0.05f, 0.06f, 0.1f, 0.97f};
    int clicks = 0;

    void Fields(engine::FieldVisitor& v) override;
    static void RegisterMethods(engine::MethodTable<UiDemoPanel>& m);
    void OnCreated() override;
    void OnUpdate() override;

    void Count();
    void ShowValue(float value);
    void SetNight(bool night);
    void ShowName(std::string name);
};

}  // namespace deadlanes
