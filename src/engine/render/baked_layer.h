#pragma once
// Private to the render folder. The picture of the settled renderers at one place in the draw
// order, as one camera sees them, kept between frames. Renderers that settle after the picture
// was made, or that changed (a stain the pool moved), are drawn onto it at once; what they
// leave behind, and renderers that are gone, are cleared by drawing the picture afresh at most
// every kRedrawInterval seconds, so a fight that moves a stain every frame does not redraw the
// street every frame. A moved view has it drawn afresh at once. The picture is cut into tiles
// that know whether anything was drawn into them: drawing it into memory blends only the inked
// tiles, and a window's texture is sent only the tiles that changed.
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
    static constexpr int kTileW = 32, kTileH = 16;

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
    // The inked tiles as rectangles (side-by-side tiles joined, and rows of the same span
    // stacked), within the screen.
    const std::vector<PixelBounds>& inkedAreas();
    int redraws() const { return redraws_; }

  private:
    void Paint(RenderDevice& device, const std::vector<Member>& members, size_t from);
    void Redraw(RenderDevice& device, const std::vector<Member>& members, double time);
    void Resize(int w, int h);
    // Marks the tiles under `area` inked and not yet sent to the texture.
    void MarkInked(const PixelBounds& area);
    // The tiles whose flag is set, as few rectangles.
    std::vector<PixelBounds> Areas(const std::vector<uint8_t>& flags) const;
    void Upload();
    std::vector<Member> members_;
    View view_;
    std::vector<uint32_t> pixels_;  // premultiplied, the screen's size
    PixelBounds bounds_;            // where pixels_ holds anything
    int tilesX_ = 0, tilesY_ = 0;
    std::vector<uint8_t> inked_;  // per tile: anything drawn into it (else all clear)
    std::vector<uint8_t> stale_;  // per tile: changed since the texture got it
    std::vector<PixelBounds> inkedAreas_;
    bool inkedAreasDirty_ = true;
    bool anyStale_ = false;
    SDL_Texture* texture_ = nullptr;  // for canvases that draw through SDL
    int redraws_ = 0;
    double lastRedraw_ = -1e9;
    bool leftovers_ = false;  // the picture still shows renderers that moved or are gone
};

}  // namespace engine
