/*
 * Refreshes the labels and background of a demo screen in answer to calls made by method name,
 * plus one label polled on each update. OnCreated writes the texts that need no input, and Count
 * runs it again, so the click label is built in one place. Each reference is looked up at the
 * moment of use and skipped when unset, so a screen may wire up only part of the panel.
 */
#include "demo/ui_demo_panel.h"

#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/text.h"

namespace deadlanes {
namespace {

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, because an empty one is found
// at every position.
std::string Replace(std::string s, const std::string& what, const std::string& with) {
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
    return s;
}

}  // namespace

DL_REGISTER_COMPONENT(UiDemoPanel, void)

void UiDemoPanel::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("clicksText", clicksText);
    v("valueText", valueText);
    v("nameText", nameText);
    v("joystickText", joystickText);
    v("formatsText", formatsText);
    v("joystick", joystick);
    v("background", background);
    v("dayColor", dayColor);
    v("nightColor", nightColor);
    v("clicks", clicks);
}

void UiDemoPanel::RegisterMethods(engine::MethodTable<UiDemoPanel>& m) {
    m.Add("Count", &UiDemoPanel::Count);
    m.Add("ShowValue", &UiDemoPanel::ShowValue);
    m.Add("SetNight", &UiDemoPanel::SetNight);
    m.Add("ShowName", &UiDemoPanel::ShowName);
}

void UiDemoPanel::OnCreated() {
    if (engine::ui::Text* t = formatsText.get())
        t->SetText("n0 " + engine::FormatNumber(1234567, "n0") + "    n1 " +
                   engine::FormatNumber(1234.56, "n1") + "    P0 " +
                   engine::FormatNumber(0.756, "P0"));
    if (engine::ui::Text* t = clicksText.get())
        t->SetText(Replace(engine::Localization::Translate("UiDemoClicks", "{CLICKS}"), "{CLICKS}",
                           std::to_string(clicks)));
}

void UiDemoPanel::OnUpdate() {
    engine::ui::Joystick* j = joystick.get();
    engine::ui::Text* t = joystickText.get();
    if (j && t)
        t->SetText("x " + engine::FormatNumber(j->Horizontal(), "0.00") + "   y " +
                   engine::FormatNumber(j->Vertical(), "0.00"));
}

void UiDemoPanel::Count() {
    // The counter is raised first because OnCreated prints its present value. The number format
    // samples are merely rewritten with the same text.
    ++clicks;
    OnCreated();
}

void UiDemoPanel::ShowValue(float value) {
    if (engine::ui::Text* t = valueText.get())
        t->SetText("<color=#FFB200>" + engine::FormatNumber(value, "n0") + "</color>");
}

void UiDemoPanel::SetNight(bool night) {
    if (engine::ui::Image* img = background.get()) img->color = night ? nightColor : dayColor;
}

void UiDemoPanel::ShowName(std::string name) {
    if (engine::ui::Text* t = nameText.get())
        t->SetText(name.empty() ? "..." : "Hello, " + name + "!");
}

}  // namespace deadlanes
