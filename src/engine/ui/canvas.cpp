/*
 * Registers enabled canvases with UiLayout, works out their scale for a screen size, and maps
 * canvas rectangles to the screen with the transform last given to SetComputed.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/ui/ui_layout.h"

namespace engine::ui {

DL_REGISTER_COMPONENT(Canvas, void)

void Canvas::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("renderMode", renderMode);
    v("sortingOrder", sortingOrder);
    v("scaleMode", scaleMode);
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("scaleFactor", scaleFactor);
}

Canvas::~Canvas() {
    UiLayout::RemoveCanvas(this);
}

void Canvas::OnEnabled() {
    UiLayout::AddCanvas(this);
}

void Canvas::OnDisabled() {
    UiLayout::RemoveCanvas(this);
}

// Blends in logarithms so that doubling and halving cancel out: twice the reference width at the
// reference height, matched at 0.5, gives 2^0.5, about 1.41.
float Canvas::ScaleFor(int w, int h) const {
    if (scaleMode == "ConstantPixelSize" || referenceResolution.x <= 0 ||
        referenceResolution.y <= 0 || w <= 0 || h <= 0)
        return scaleFactor > 0 ? scaleFactor : 1;
    float logW = std::log2(static_cast<float>(w) / referenceResolution.x);
    float logH = std::log2(static_cast<float>(h) / referenceResolution.y);
    return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

Rect Canvas::CanvasToScreen(const Rect& r) const {
    // The transform may flip an axis, so the corners are sorted again.
    Vec2 a = toScreen_.Apply(r.min()), b = toScreen_.Apply(r.max());
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void Canvas::SetComputed(const Rect& rect, const Mat2D& toScreen) {
    rect_ = rect;
    toScreen_ = toScreen;
    // The determinant is the area scale: 2 on both axes gives 4, whose root is 2.
    pixelsPerUnit_ = std::sqrt(std::fabs(toScreen.Determinant()));
}

}  // namespace engine::ui
