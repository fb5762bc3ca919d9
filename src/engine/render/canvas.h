#pragma once
// What renderers and overlays draw into while a frame is drawn. Coordinates are in the current
// space: world units while a camera draws, screen pixels (origin bottom-left, y up) for overlays.
// Consecutive draws with the same texture are batched into one geometry call. On our own
// offscreen surface (and into baked layers) sprites are drawn straight into the pixels instead.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/quad_rasterizer.h"
#include "engine/render/text_drawer.h"

struct SDL_Texture;

namespace engine {

struct TextureRegion;  // an image within a texture (see canvas.cpp)

class RenderDevice;
class Sprite;

struct CanvasVertex {  // the layout of SDL_Vertex
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

struct CanvasStats {
    int drawCalls = 0;
    int quads = 0;
    int triangles = 0;
    // Baked layers of settled renderers: drawn this frame, and of those drawn afresh or added to.
    int layers = 0;
    int layersRedrawn = 0;
    int layersAddedTo = 0;
    size_t layerBytes = 0;  // the pixels those layers hold in memory
    // Where the frame's drawing time went (milliseconds; RenderSystem::lastStats only): the
    // renderers' per-frame step, the draw order, the baked layers, the cameras' drawing, the
    // overlays (UI) and showing the picture (the window's present, which may wait for the display).
    double prepareMs = 0, orderMs = 0, spritesMs = 0, layersMs = 0, camerasMs = 0, overlaysMs = 0,
           presentMs = 0;
    int spritesMade = 0;  // sprite textures made before the drawing (the frame's new sprites)
};

class Canvas {
  public:
    Canvas(RenderDevice& device, int screenWidth, int screenHeight);
    // A canvas over premultiplied pixels in memory (a baked layer): only sprites are drawn.
    // `pixels` holds the rows firstRow..endRow - 1 of a width x height picture, and drawing is
    // clipped to them; without pixels nothing is drawn and touched() gathers what would be.
    Canvas(RenderDevice& device, uint32_t* pixels, int width, int height, int firstRow, int endRow);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // ---- spaces
    // World space of a camera: view centre, half extents in world units, pixel rectangle (y up).
    void BeginCamera(Vec2 viewCenter, Vec2 halfExtents, const ViewportRect& pixelRect);
    void BeginScreen();
    bool screenSpace() const { return screenSpace_; }
    // Screen pixels per unit of the current space.
    float pixelsPerUnit() const { return scale_; }
    // The part of the current space that is visible (for culling), as min and max corners.
    Vec2 visibleMin() const { return visibleMin_; }
    Vec2 visibleMax() const { return visibleMax_; }
    bool Visible(Vec2 min, Vec2 max) const {
        return max.x >= visibleMin_.x && min.x <= visibleMax_.x && max.y >= visibleMin_.y &&
               min.y <= visibleMax_.y;
    }
    // Current space to SDL pixels (origin top-left, y down).
    Vec2 ToPixels(Vec2 p) const { return {p.x * scale_ + offset_.x, offset_.y - p.y * scale_}; }

    // ---- drawing
    // A sprite placed by an object's world matrix (pivot at the matrix origin).
    void DrawSprite(const Sprite* sprite, const Mat2D& m, Color tint, bool flipX = false,
                    bool flipY = false);
    // A sprite centred at c with its local x and y axes (length = scale) given: particles.
    void DrawSpriteAt(const Sprite* sprite, Vec2 c, Vec2 xAxis, Vec2 yAxis, Color tint);
    // A sprite stretched over a rectangle (x, y = bottom-left); nine-sliced when it has a border.
    void DrawSpriteRect(const Sprite* sprite, const ViewportRect& rect, Color tint,
                        bool preserveAspect = false);
    void FillRect(const ViewportRect& rect, Color color);
    // A strip through the points, its width and colour blending from the first to the last point.
    void DrawPolyline(const Vec2* points, int count, float startWidth, float endWidth,
                      Color startColor, Color endColor, bool loop = false);
    // Text in a rectangle of the current space; in world space style.size is in world units.
    void DrawText(const std::string& text, const ViewportRect& rect, const TextStyle& style);
    // Text anchored at a point: align picks which part of the text sits on the point.
    void DrawTextAt(const std::string& text, Vec2 anchor, const TextStyle& style);

    // Clips everything drawn after it to a rectangle of the current space (nested clips intersect).
    void PushClip(const ViewportRect& rect);
    void PopClip();

    // Draws everything queued: SDL's batch, and the quads drawn straight into the screen's pixels.
    void Flush();
    const CanvasStats& stats() const { return stats_; }
    RenderDevice& device() { return device_; }

    // ---- baked layers (pictures kept between frames), in SDL pixels
    // Whether sprites go straight into pixels in memory (then layers are composited, not copied).
    bool drawsDirectly() const { return direct_.pixels != nullptr; }
    // Pixels touched by direct drawing since the last ResetTouched.
    const PixelBounds& touched() const { return touched_; }
    void ResetTouched() { touched_ = {}; }
    // Blends the given areas of a premultiplied picture the canvas's size, shifted by (dx, dy)
    // pixels; `pixels` is the picture's row firstRow, the first it holds.
    void CompositeLayer(const uint32_t* pixels, int pitch, int firstRow,
                        const std::vector<PixelBounds>& areas, int dx, int dy);
    // Copies part of a texture (straight alpha) to the same place shifted by (dx, dy) pixels.
    void CopyLayer(SDL_Texture* texture, const PixelBounds& area, float dx, float dy);

  private:
    // A quad or a layer's area to be drawn straight into the screen's pixels.
    struct Queued {
        PixelImage image;
        Vec2 p[4], uv[4];
        Color tint;
        const uint32_t* layer = nullptr;  // a layer's area instead of a quad
        int layerPitch = 0, layerFirstRow = 0;
        PixelBounds area;
        int dx = 0, dy = 0;
        int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
        int y0 = 0, y1 = 0;  // the rows it may touch
    };
    // Queues q under the current clip; it may touch rows y0..y1 - 1.
    void Queue(Queued& q, int y0, int y1);
    // Draws the queued quads and layers in order, the screen's rows in pieces shared among the
    // device's threads (each piece draws them all in order: every pixel sees the same blends).
    void RunQueued();
    void FlushBatch();  // SDL's batch
    void Use(SDL_Texture* texture);
    // uv are within the image (0..1, v down); the region places the image in its texture.
    void Quad(const TextureRegion& region, const Vec2 p[4], const Vec2 uv[4], Color c,
              bool mayBlit);
    bool CopyAxisAligned(const TextureRegion& region, const Vec2 p[4], const Vec2 uv[4], Color c);
    void ApplyClip();
    // Before SDL draws: our batch; before drawing into the surface ourselves: SDL's queue.
    void FlushForDirect();

    RenderDevice& device_;
    int screenW_, screenH_;
    bool screenSpace_ = true;
    float scale_ = 1;
    Vec2 offset_;
    Vec2 visibleMin_, visibleMax_;
    SDL_Texture* texture_ = nullptr;
    std::vector<CanvasVertex> vertices_;
    std::vector<int> indices_;
    struct PixelRect {
        int x, y, w, h;
    };
    std::vector<PixelRect> clips_;
    PixelRect viewportClip_{0, 0, 0, 0};
    CanvasStats stats_;
    bool software_ = false;    // software renderers blit upright quads much faster than triangles
    PixelTarget direct_;       // pixels drawn into directly, when there are
    bool memoryOnly_ = false;  // a baked layer: nothing goes through SDL
    bool measuring_ = false;   // a baked layer's measure: nothing is drawn, touched_ gathers
    bool sdlPending_ = false;  // SDL has queued drawing not yet in the surface
    PixelBounds touched_;
    std::vector<Queued> queued_;
};

}  // namespace engine
