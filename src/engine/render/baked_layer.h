#pragma once
// Private to the render folder. The picture of the settled renderers at one place in the draw
// order, as one camera sees them, kept between frames. Renderers that settle after the picture
// was made, or that changed (a stain the pool moved), are drawn onto it at once; what they
// leave behind, and renderers that are gone, are cleared by drawing the picture afresh at most
// every kRedrawInterval seconds, so a fight that moves a stain every frame does not redraw the
// street every frame. A moved view has it drawn afresh at once. Drawing it is one blend of the
// part that holds pixels.
#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/quad_rasterizer.h"

namespace engine {

class Canvas;
class RenderDevice;
class Renderer;

class BakedLayer {
  public:
    struct Member {
        Renderer* renderer;
        uint64_t serial;
        uint64_t signature;
        bool operator==(const Member&) const = default;
    };
    // The camera's view: centre, half extents in world units, pixel rectangle, screen size.
    struct View {
        Vec2 center, halfExtents;
        ViewportRect rect;
        int screenW = 0, screenH = 0;
        float density = 0;
        bool operator==(const View&) const = default;
    };
    enum class Update { Kept, Added, Redrawn };
    static constexpr float kRedrawInterval = 0.25f;

    BakedLayer() = default;
    ~BakedLayer();
    BakedLayer(const BakedLayer&) = delete;
    BakedLayer& operator=(const BakedLayer&) = delete;

    // Brings the picture up to date with `members` (in draw order); `time` in seconds.
    Update Refresh(RenderDevice& device, const std::vector<Member>& members, const View& view,
                   double time);
    // Draws the picture shifted by (dx, dy) pixels (the camera shake).
    void Draw(Canvas& canvas, float dx, float dy);

    const PixelBounds& bounds() const { return bounds_; }
    int redraws() const { return redraws_; }

  private:
    void Paint(RenderDevice& device, const std::vector<Member>& members, size_t from);
    void Redraw(RenderDevice& device, const std::vector<Member>& members, double time);
    std::vector<Member> members_;
    View view_;
    std::vector<uint32_t> pixels_;    // premultiplied, the screen's size
    PixelBounds bounds_;              // where pixels_ holds anything
    PixelBounds stale_;               // part of the texture not yet brought up to date
    SDL_Texture* texture_ = nullptr;  // for canvases that draw through SDL
    int redraws_ = 0;
    double lastRedraw_ = -1e9;
    bool leftovers_ = false;  // the picture still shows renderers that moved or are gone
};

}  // namespace engine
