#pragma once
// Private to the render folder. The picture of the settled renderers at one place in the draw
// order, as one camera sees them, kept between frames. Renderers that settle after the picture
// was made, or that changed (a stain the pool moved), are drawn onto it at once; what they
// leave behind, and renderers that are gone, are cleared by drawing the picture afresh at most
// every kRedrawInterval seconds, so a fight that moves a stain every frame does not redraw the
// street every frame. The picture reaches a margin past the view on every side: a view that
// moves (the camera following the player) slides it, and it is drawn afresh once the view has
// moved past the margin (or past half of it, on a frame no other layer is drawn afresh), when
// the view comes to rest between whole pixels (a slid picture is sampled between them), or at
// once where every frame must be exact (drawing into memory).
// The picture is cut into tiles that know whether anything was drawn into them: drawing it into
// memory blends only the inked tiles, and a window's texture is sent only the tiles that changed.
// It holds pixels only for the band of rows its renderers reach (a lane's corpses, the stains on
// the street), which grows before a renderer beyond it is drawn and shrinks when it is drawn
// afresh: a screen-sized picture per place in the order would cost several megabytes each.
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

    // Brings the picture up to date with `members` (in draw order); `time` in seconds. `exact`:
    // the picture may slide by whole pixels only (it is blended into memory texel for texel).
    // `spare`: no other layer was drawn afresh this frame; redraws that can wait (clearing what
    // moved away, sharpening a view at rest, recentring early) wait for a spare frame.
    Update Refresh(RenderDevice& device, const std::vector<Member>& members, const View& view,
                   double time, bool exact = false, bool spare = true);
    // Draws the picture shifted by (dx, dy) pixels (the camera shake).
    void Draw(Canvas& canvas, float dx, float dy);

    // Where the picture holds anything, in its own pixels (the margin round the screen
    // included: the screen's top-left corner is at (marginX, marginY) for an unmoved view).
    const PixelBounds& bounds() const { return bounds_; }
    // The inked tiles as rectangles (side-by-side tiles joined, and rows of the same span
    // stacked), in the picture's pixels.
    const std::vector<PixelBounds>& inkedAreas();
    int redraws() const { return redraws_; }
    // Bytes of pixels held (in memory; a window's texture holds as many again).
    size_t bytes() const { return pixels_.size() * sizeof(uint32_t); }
    // The rows the picture holds, first and past the last.
    int firstRow() const { return bandY0_; }
    int endRow() const { return bandY1_; }
    int marginX() const { return marginX_; }
    int marginY() const { return marginY_; }

  private:
    // Draws members[from..] onto the picture, first growing its band to hold what they reach
    // (`reach`, when the caller measured it already).
    void Paint(RenderDevice& device, const std::vector<Member>& members, size_t from,
               const PixelBounds* reach = nullptr);
    // The pixels members[from..] would draw.
    PixelBounds Measure(RenderDevice& device, const std::vector<Member>& members, size_t from);
    void BeginView(Canvas& canvas) const;
    // Makes the band hold rows y0..y1 - 1 (with room to spare), keeping what it holds.
    void Hold(int y0, int y1);
    // Starts the band afresh, clear, fitted to rows y0..y1 - 1.
    void Refit(int y0, int y1);
    void Redraw(RenderDevice& device, const std::vector<Member>& members, double time);
    // Draws the picture afresh for `view` (which it then no longer slides for).
    void Recentre(RenderDevice& device, const std::vector<Member>& members, const View& view,
                  double time);
    void Resize(int w, int h);
    // Marks the tiles under `area` inked and not yet sent to the texture.
    void MarkInked(const PixelBounds& area);
    // The tiles whose flag is set, as few rectangles.
    std::vector<PixelBounds> Areas(const std::vector<uint8_t>& flags) const;
    void Upload();
    std::vector<Member> members_;
    View view_;                      // the view the picture was drawn for
    View lastView_;                  // the view of the last refresh (one that stays put is at rest)
    int marginX_ = 0, marginY_ = 0;  // pixels past the screen on each side
    int pictureW_ = 0, pictureH_ = 0;  // the screen's size and the margins
    float slideX_ = 0, slideY_ = 0;    // pixels the view moved since (SDL's y, down)
    std::vector<uint32_t> pixels_;     // premultiplied, pictureW_ x the band's rows
    int bandY0_ = 0, bandY1_ = 0;      // the band of rows pixels_ holds (whole tiles)
    PixelBounds bounds_;               // where pixels_ holds anything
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
