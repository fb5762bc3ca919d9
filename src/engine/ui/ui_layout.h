#pragma once
// One layout pass over every canvas of a world: rectangles top-down (anchors, layout groups,
// content size fitters), then the flat list of graphics in drawing order with their screen
// rectangles, clip rectangles and the canvas-group alpha. Pointer hits walk the list backwards.
#include <vector>

#include "engine/core/handle.h"
#include "engine/ui/ui_rect.h"

namespace engine {
class World;
class GameObject;
class Canvas;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

// The pointers hold until the objects are removed; graphicHandle tells whether they still are.
struct UiElement {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    Handle graphicHandle;
    Rect screenRect;
    Rect clip;  // screen pixels; valid when clipped
    bool clipped = false;
    bool blocksRaycasts = true;
    float pixelsPerUnit = 1;
};

class UiLayout {
  public:
    // Lays out every active, enabled root canvas of the world for a screen of that size.
    void Update(World& world, int screenWidth, int screenHeight);
    const std::vector<UiElement>& elements() const { return elements_; }
    // The top-most raycast target under the point, or nullptr. Elements removed since the last
    // Update are skipped (a scene change can release pointers after the frame's removals).
    const UiElement* Raycast(Vec2 screenPoint) const;
    // Draws every element into the render canvas (screen space).
    void Draw(engine::Canvas& canvas) const;

    // Canvases register themselves while enabled.
    static void AddCanvas(Canvas* c);
    static void RemoveCanvas(Canvas* c);

  private:
    struct Context;
    void Visit(GameObject* o, const Rect& parentRect, const Context& ctx, const Rect* forced);
    std::vector<UiElement> elements_;
};

}  // namespace engine::ui
