#pragma once
// A slider: a value between minValue and maxValue (whole numbers optional), set by pressing or
// dragging along its track with the mouse or a finger; onValueChanged fires with the new value
// whenever it changes. The fill and the handle follow the value.
#include <string>

#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class RectTransform;

class Slider : public Selectable {
    DL_COMPONENT(Slider)
  public:
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
    std::string direction = "LeftToRight";  // RightToLeft, BottomToTop, TopToBottom
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event onValueChanged;

    void Fields(FieldVisitor& v) override;
    static void RegisterMethods(MethodTable<Slider>& m);
    void OnCreated() override;
    unsigned pointerEvents() const override { return kPointerDown | kPointerUp | kPointerDrag; }
    void OnPointerDown(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(Lerp(minValue, maxValue, Clamp01(t))); }
    float ClampValue(float v) const;
    void UpdateVisuals();

  private:
    void SetFromPointer(Vec2 screen);
};

}  // namespace engine::ui
