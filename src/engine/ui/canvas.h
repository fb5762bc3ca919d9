#pragma once
// The root of a UI tree. A screen canvas covers the window and scales its reference resolution to
// it (match 0 follows the width, 1 the height, between: a blend in log space); a world canvas is
// placed in the street by its object's transform, its RectTransform's size in canvas units and
// the object's scale in world units per canvas unit, and is seen through the main camera.
// Canvases draw after the world: world canvases first, then screen canvases by sortingOrder,
// ties in creation order. A disabled canvas draws nothing and takes no pointer.
#include <string>

#include "engine/core/component.h"
#include "engine/ui/ui_rect.h"

namespace engine::ui {

class Canvas : public Component {
    DL_COMPONENT(Canvas)
  public:
    std::string renderMode = "ScreenSpace";  // "ScreenSpace" or "WorldSpace"
    int sortingOrder = 0;
    std::string scaleMode = "ScaleWithScreenSize";  // or "ConstantPixelSize"
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1;  // ConstantPixelSize: canvas units to pixels

    void Fields(FieldVisitor& v) override;
    ~Canvas() override;
    void OnEnabled() override;
    void OnDisabled() override;

    bool worldSpace() const { return renderMode == "WorldSpace"; }
    // Screen pixels per canvas unit for a screen of that size (screen canvases).
    float ScaleFor(int screenWidth, int screenHeight) const;

    // Set by each layout pass: the canvas rectangle in canvas units and the map to screen pixels.
    const Rect& rect() const { return rect_; }
    const Mat2D& canvasToScreen() const { return toScreen_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    Vec2 ScreenToCanvas(Vec2 screen) const { return toScreen_.Inverse().Apply(screen); }
    Vec2 CanvasToScreen(Vec2 p) const { return toScreen_.Apply(p); }
    Rect CanvasToScreen(const Rect& r) const;
    void SetComputed(const Rect& rect, const Mat2D& toScreen);

  private:
    Rect rect_;
    Mat2D toScreen_;
    float pixelsPerUnit_ = 1;
};

}  // namespace engine::ui
