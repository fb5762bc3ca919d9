#pragma once
// The base of everything the UI draws: a colour, whether it catches the pointer, and the tint a
// selectable control lays over it (hover, press, disabled).
#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace engine {
class Canvas;
}

namespace engine::ui {

class Graphic : public Component {
    DL_COMPONENT(Graphic)
  public:
    Color color = Color::White();
    bool raycastTarget = true;

    void Fields(FieldVisitor& v) override;

    // Draws into the render canvas in screen pixels; pixelsPerUnit is screen pixels per canvas
    // unit.
    virtual void Draw(engine::Canvas& canvas, const Rect& screenRect, float pixelsPerUnit) {}
    // Whether a point (screen pixels) inside the rectangle hits it.
    virtual bool Raycast(Vec2 screenPoint, const Rect& screenRect) const {
        return screenRect.Contains(screenPoint);
    }

    void SetTint(Color tint) { tint_ = tint; }
    Color tint() const { return tint_; }
    // Multiplies into the colour (canvas groups fading a whole panel).
    void SetAlphaFactor(float a) { alphaFactor_ = a; }
    Color drawColor() const {
        Color c = color * tint_;
        c.a *= alphaFactor_;
        return c;
    }

  private:
    Color tint_ = Color::White();
    float alphaFactor_ = 1;
};

}  // namespace engine::ui
