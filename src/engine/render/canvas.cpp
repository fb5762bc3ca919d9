/*
 * Turns sprites, text, rectangles and strips given in the current space into pixels, either by
 * writing the target's memory directly or through SDL. BeginCamera and BeginScreen set the scale,
 * offset and clip that later draws use, so one of them must precede drawing in a space. Quads with
 * an in-memory image are queued for direct drawing; the rest become batched SDL geometry or
 * immediate SDL calls. Order between the two routes is kept by flushing: the batch before direct
 * work is added, the queue before SDL draws, and SDL's own pending commands, tracked by
 * sdlPending_, before the surface is written. A memory-only canvas never issues SDL drawing.
 */
#include "engine/render/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/worker_pool.h"
#include "engine/render/quad_rasterizer.h"
#include "engine/render/render_device.h"
#include "engine/render/sprite.h"

namespace engine {

// FlushBatch hands vertices_ to SDL through a reinterpret_cast, so a change to either layout must
// stop the build here.
static_assert(sizeof(CanvasVertex) == sizeof(SDL_Vertex), "CanvasVertex must match SDL_Vertex");
static_assert(offsetof(CanvasVertex, u) == offsetof(SDL_Vertex, tex_coord),
              "CanvasVertex must match SDL_Vertex");

// An image within a texture: a sprite's rectangle of an atlas page, or a whole text line.
struct TextureRegion {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{0, 0, 0, 0};
    int textureWidth = 0, textureHeight = 0;
    const uint32_t* pixels = nullptr;  // the image's premultiplied copy in memory, if any
};

namespace {
// The region borrows the pixel pointer, and a queued quad keeps it until RunQueued, so the pixels
// must stay in place until then. A null pointer sends the image through SDL.
TextureRegion RegionOf(const DeviceTexture& t) {
    return {t.texture, t.src, t.textureWidth, t.textureHeight,
            t.pixels.empty() ? nullptr : t.pixels.data()};
}

// Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and values above 1 stay at 255.
inline uint8_t Byte(float v) {
    return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f);
}
}  // namespace

Canvas::Canvas(RenderDevice& device, int screenWidth, int screenHeight)
    : device_(device), screenW_(screenWidth), screenH_(screenHeight) {
    // Room for 1024 quads at 4 vertices and 6 indices each.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(device.renderer(), &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Direct drawing needs 32-bit ARGB pixels that can be written without locking and a surface of
    // exactly the canvas's size; otherwise direct_ is not set up and images go through SDL.
    if (SDL_Surface* s = device.targetSurface();
        s && s->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(s) &&
        s->w == screenWidth && s->h == screenHeight) {
        direct_.pixels = static_cast<uint32_t*>(s->pixels);
        direct_.width = s->w;
        direct_.height = s->h;
        // SDL's pitch is in bytes, direct_'s in 32-bit pixels.
        direct_.pitch = s->pitch / 4;
    }
    sdlPending_ = true;  // whatever was drawn before the canvas may still be queued
    BeginScreen();
}

Canvas::Canvas(RenderDevice& device, uint32_t* pixels, int width, int height, int firstRow,
               int endRow)
    : device_(device),
      screenW_(width),
      screenH_(height),
      memoryOnly_(true),
      measuring_(pixels == nullptr) {
    direct_.pixels = pixels;
    direct_.width = width;
    // Here height is the end row, not the number of rows held: rows 100..199 of a 720-row picture
    // give firstRow 100 and height 200. Clamping keeps 0 <= firstRow <= height.
    direct_.height = std::clamp(endRow, 0, height);
    direct_.firstRow = std::clamp(firstRow, 0, direct_.height);
    direct_.pitch = width;
    BeginScreen();
}

// Queued work still refers to the device and to image memory, so both must outlive the canvas or
// an earlier Flush.
Canvas::~Canvas() {
    Flush();
}

void Canvas::BeginCamera(Vec2 viewCenter, Vec2 halfExtents, const ViewportRect& r) {
    // The batch must reach SDL under the old clip. Directly drawn quads may stay queued, as each
    // one carries its own clip and finished pixel positions.
    FlushBatch();
    screenSpace_ = false;
    // The height alone sets the scale for both axes: 720 pixels over a half extent of 5 give 72
    // pixels per unit.
    scale_ = halfExtents.y > 0 ? r.height / (2 * halfExtents.y) : 1;
    // World x maps to r.x + (x - cx) * scale; world y (up) to SDL's y (down).
    offset_ = {r.x + r.width * 0.5f - viewCenter.x * scale_,
               screenH_ - (r.y + r.height * 0.5f) + viewCenter.y * scale_};
    visibleMin_ = viewCenter - halfExtents;
    visibleMax_ = viewCenter + halfExtents;
    // Rounding outwards keeps pixels the viewport only partly covers inside the clip.
    int x0 = static_cast<int>(std::floor(r.x)), x1 = static_cast<int>(std::ceil(r.x + r.width));
    int y0 = static_cast<int>(std::floor(screenH_ - (r.y + r.height))),
        y1 = static_cast<int>(std::ceil(screenH_ - r.y));
    viewportClip_ = {x0, y0, x1 - x0, y1 - y0};
    // Clips belong to the space they were pushed in, so none carries over to the new one.
    clips_.clear();
    ApplyClip();
}

void Canvas::BeginScreen() {
    FlushBatch();
    screenSpace_ = true;
    scale_ = 1;
    // Flips y about the screen's height: on a 720-pixel screen y 0 becomes 720 and y 700 becomes
    // 20.
    offset_ = {0, static_cast<float>(screenH_)};
    visibleMin_ = {0, 0};
    visibleMax_ = {static_cast<float>(screenW_), static_cast<float>(screenH_)};
    viewportClip_ = {0, 0, screenW_, screenH_};
    clips_.clear();
    ApplyClip();
}

// The clip is held twice, in direct_ for our own drawing and in the SDL renderer; both are set
// here so the two routes cut at the same edges.
void Canvas::ApplyClip() {
    const PixelRect& c = clips_.empty() ? viewportClip_ : clips_.back();
    direct_.clipX = c.x;
    direct_.clipY = c.y;
    direct_.clipW = c.w;
    direct_.clipH = c.h;
    if (memoryOnly_) return;
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(device_.renderer(), &r);
}

// SDL may hold commands it has not executed yet. Without SDL_RenderFlush they would land in the
// surface after, and so on top of, pixels we write now.
void Canvas::FlushForDirect() {
    FlushBatch();
    if (sdlPending_) {
        SDL_RenderFlush(device_.renderer());
        sdlPending_ = false;
    }
}

void Canvas::CompositeLayer(const uint32_t* pixels, int pitch, int firstRow,
                            const std::vector<PixelBounds>& areas, int dx, int dy) {
    if (!drawsDirectly() || areas.empty()) return;
    FlushForDirect();
    for (const PixelBounds& area : areas) {
        // A memory canvas blends at once; the screen queues one entry per area, so `pixels` must
        // stay valid until the queue has run.
        if (memoryOnly_) {
            QuadRasterizer::Composite(direct_, pixels, pitch, firstRow, area, dx, dy);
            continue;
        }
        Queued q;
        q.layer = pixels;
        q.layerPitch = pitch;
        q.layerFirstRow = firstRow;
        q.area = area;
        q.dx = dx;
        q.dy = dy;
        // The area is in the layer's coordinates, hence the shift by dy to get screen rows.
        Queue(q, area.y0 + dy, area.y1 + dy);
    }
    ++stats_.drawCalls;
}

void Canvas::CopyLayer(SDL_Texture* texture, const PixelBounds& area, float dx, float dy) {
    if (memoryOnly_ || !texture || area.empty()) return;
    // The copy is issued immediately, so everything drawn earlier has to go out first to stay
    // beneath it.
    Flush();
    SDL_Rect src{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    SDL_FRect dst{area.x0 + dx, area.y0 + dy, static_cast<float>(src.w), static_cast<float>(src.h)};
    SDL_RenderCopyF(device_.renderer(), texture, &src, &dst);
    sdlPending_ = true;
    ++stats_.drawCalls;
}

void Canvas::PushClip(const ViewportRect& rect) {
    FlushBatch();
    // The y flip makes the rectangle's top edge the smaller pixel row: a is the top-left corner, b
    // the bottom-right.
    Vec2 a = ToPixels({rect.x, rect.y + rect.height}), b = ToPixels({rect.x + rect.width, rect.y});
    PixelRect top = clips_.empty() ? viewportClip_ : clips_.back();
    int x0 = std::max(top.x, static_cast<int>(std::floor(a.x))),
        y0 = std::max(top.y, static_cast<int>(std::floor(a.y)));
    int x1 = std::min(top.x + top.w, static_cast<int>(std::ceil(b.x)));
    int y1 = std::min(top.y + top.h, static_cast<int>(std::ceil(b.y)));
    // A rectangle outside the current clip gives an empty clip, not a negative size: 150..200
    // within 0..100 yields x0 150, x1 100, width 0.
    clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
    ApplyClip();
}

void Canvas::PopClip() {
    // An unmatched call does nothing, so the viewport's clip stays in force.
    if (clips_.empty()) return;
    FlushBatch();
    clips_.pop_back();
    ApplyClip();
}

void Canvas::Use(SDL_Texture* texture) {
    // One SDL geometry call takes one texture, so a change ends the batch. The size is tested
    // before vertices are added, so a batch may pass 16000 by one draw.
    if (texture != texture_ || vertices_.size() > 16000) {
        FlushBatch();
        texture_ = texture;
    }
}

void Canvas::Flush() {
    // At most one of the two holds anything: each is emptied before the other is added to.
    FlushBatch();
    RunQueued();
}

// Stores the clip of this moment, because direct_'s clip may have changed by the time the queue
// runs. The row range is cut to that clip, and an entry left without rows is dropped.
void Canvas::Queue(Queued& q, int y0, int y1) {
    q.clipX = direct_.clipX;
    q.clipY = direct_.clipY;
    q.clipW = direct_.clipW;
    q.clipH = direct_.clipH;
    q.y0 = std::max(y0, q.clipY);
    q.y1 = std::min(y1, q.clipY + q.clipH);
    if (q.y1 > q.y0) queued_.push_back(q);
}

namespace {
// Rows to a piece of the queued drawing: few enough pieces that a quad is rarely set up in more
// than two, enough that the threads share a street whose zombies crowd its lower half.
constexpr int kRowsPerPiece = 32;
}  // namespace

void Canvas::RunQueued() {
    if (queued_.empty()) return;
    struct Job {
        const std::vector<Queued>* queued;
        PixelTarget target;
    } job{&queued_, direct_};
    // Captures nothing and gets the queue and target through context. Every piece walks the whole
    // queue in order, so overlapping quads blend in the same order whichever thread runs it.
    auto piece = [](int index, void* context) {
        const Job& j = *static_cast<const Job*>(context);
        const int r0 = index * kRowsPerPiece, r1 = r0 + kRowsPerPiece;
        for (const Queued& q : *j.queued) {
            // Entries that miss this piece's rows are skipped: one covering rows 40..69 is drawn
            // by piece 1 (32..63) and piece 2 (64..95), not by piece 0.
            if (q.y1 <= r0 || q.y0 >= r1) continue;
            PixelTarget t = j.target;
            t.clipX = q.clipX;
            t.clipW = q.clipW;
            // Narrowing the clip to the piece's rows keeps threads from writing the same pixels.
            // After the test above at least one row is left.
            t.clipY = std::max(q.clipY, r0);
            t.clipH = std::min(q.clipY + q.clipH, r1) - t.clipY;
            if (q.layer)
                QuadRasterizer::Composite(t, q.layer, q.layerPitch, q.layerFirstRow, q.area, q.dx,
                                          q.dy);
            else
                QuadRasterizer::Draw(t, q.image, q.p, q.uv, q.tint);
        }
    };
    // Rounds up so the last, shorter piece is included: 720 rows make 23 pieces.
    const int pieces = (direct_.height + kRowsPerPiece - 1) / kRowsPerPiece;
    if (WorkerPool* pool = device_.pool())
        pool->Run(pieces, piece, &job);
    else
        for (int i = 0; i < pieces; ++i) piece(i, &job);
    queued_.clear();
}

void Canvas::FlushBatch() {
    if (vertices_.empty()) return;
    // Anything still queued is older than the batch, since FlushForDirect empties the batch before
    // a quad or layer is queued. It must be drawn first to stay underneath.
    RunQueued();
    // The geometry may wait inside SDL, so the next direct drawing has to flush it.
    sdlPending_ = true;
    SDL_RenderGeometry(
        device_.renderer(), texture_, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
        static_cast<int>(vertices_.size()), indices_.data(), static_cast<int>(indices_.size()));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(indices_.size() / 3);
    vertices_.clear();
    indices_.clear();
}

// An upright, unmirrored textured quad as one rectangle copy; sizes within 3 % of the image's
// are snapped to it, which keeps SDL on its unscaled blending blitters.
bool Canvas::CopyAxisAligned(const TextureRegion& region, const Vec2 p[4], const Vec2 uv[4],
                             Color c) {
    // Only a whole, upright image fits a plain rectangle copy; others return false and the caller
    // builds triangles.
    if (!IsUprightWholeImage(p, uv)) return false;
    const int texW = region.src.w, texH = region.src.h;
    // Corner 0 is bottom-left and corner 3 top-left with y running down, so the height is p[0].y -
    // p[3].y.
    float w = p[1].x - p[0].x, h = p[0].y - p[3].y;
    float x = p[3].x, y = p[3].y;
    if (std::fabs(w - texW) < 0.03f * texW && std::fabs(h - texH) < 0.03f * texH) {
        // Snapping keeps the image centred: a 100-pixel image drawn 102 wide at x 10 becomes 100
        // wide at x 11.
        x = std::round(x + (w - texW) * 0.5f);
        y = std::round(y + (h - texH) * 0.5f);
        w = static_cast<float>(texW);
        h = static_cast<float>(texH);
    }
    Flush();
    sdlPending_ = true;
    SDL_Texture* texture = region.texture;
    SDL_SetTextureColorMod(texture, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(texture, Byte(c.a));
    SDL_FRect dst{x, y, w, h};
    SDL_RenderCopyF(device_.renderer(), texture, &region.src, &dst);
    // The modulation stays on the texture, so a later copy that sets none would inherit this tint.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    ++stats_.drawCalls;
    ++stats_.quads;
    return true;
}

// p are SDL pixel positions, counter-clockwise from the bottom-left corner.
void Canvas::Quad(const TextureRegion& region, const Vec2 p[4], const Vec2 uv[4], Color c,
                  bool mayBlit) {
    // Corners may come in any orientation after rotation or flipping, so the bounds take the
    // minimum and maximum of all four.
    float minX = std::min(std::min(p[0].x, p[1].x), std::min(p[2].x, p[3].x));
    float maxX = std::max(std::max(p[0].x, p[1].x), std::max(p[2].x, p[3].x));
    float minY = std::min(std::min(p[0].y, p[1].y), std::min(p[2].y, p[3].y));
    float maxY = std::max(std::max(p[0].y, p[1].y), std::max(p[2].y, p[3].y));
    const PixelRect& clip = clips_.empty() ? viewportClip_ : clips_.back();
    if (maxX < clip.x || minX > clip.x + clip.w || maxY < clip.y || minY > clip.y + clip.h) return;
    // Only the clipped reach is recorded. An image without pixels in memory adds nothing, just as
    // it would not be drawn into the layer.
    if (measuring_) {
        if (!region.pixels) return;
        const PixelImage image{region.pixels, region.src.w, 0, 0, region.src.w, region.src.h};
        PixelBounds reach = QuadRasterizer::Reach(image, p, uv);
        reach = {std::max(reach.x0, clip.x), std::max(reach.y0, clip.y),
                 std::min(reach.x1, clip.x + clip.w), std::min(reach.y1, clip.y + clip.h)};
        touched_.Add(reach);
        return;
    }
    if (direct_.pixels && region.pixels) {
        FlushForDirect();
        PixelImage image{region.pixels, region.src.w, 0, 0, region.src.w, region.src.h};
        // The screen's quads are drawn together, their rows shared among threads, before
        // anything is drawn through SDL (a layer's are drawn at once: it needs each one's bounds).
        if (!memoryOnly_ && IsParallelogram(p)) {
            Queued q;
            q.image = image;
            // The corner arrays belong to the caller and are gone when the queue runs, so they are
            // copied; the image's pixels are only pointed at.
            std::copy_n(p, 4, q.p);
            std::copy_n(uv, 4, q.uv);
            q.tint = c;
            const PixelBounds reach = QuadRasterizer::Reach(image, p, uv);
            Queue(q, reach.y0, reach.y1);
            ++stats_.quads;
            return;
        }
        if (QuadRasterizer::Draw(direct_, image, p, uv, c, &touched_)) {
            ++stats_.quads;
            return;
        }
    }
    // With no SDL route, a memory canvas drops whatever the direct drawing did not take.
    if (memoryOnly_) return;
    if (software_ && mayBlit && region.texture && region.src.w > 0 &&
        CopyAxisAligned(region, p, uv, c))
        return;
    Use(region.texture);
    // Read after Use, which may have emptied the batch: indices count from the batch's first
    // vertex.
    int base = static_cast<int>(vertices_.size());
    uint8_t r = Byte(c.r), g = Byte(c.g), b = Byte(c.b), a = Byte(c.a);
    // From the image's own coordinates to the texture's.
    const float tw = region.textureWidth > 0 ? static_cast<float>(region.textureWidth) : 1;
    const float th = region.textureHeight > 0 ? static_cast<float>(region.textureHeight) : 1;
    // For a 128-pixel image at x 256 of a 1024-pixel page, u0 is 0.25 and du 0.125, so u 0..1
    // becomes 0.25..0.375.
    const float u0 = region.src.x / tw, du = region.src.w / tw;
    const float v0 = region.src.y / th, dv = region.src.h / th;
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({p[i].x, p[i].y, r, g, b, a, u0 + uv[i].x * du, v0 + uv[i].y * dv});
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    int idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    indices_.insert(indices_.end(), idx, idx + 6);
    ++stats_.quads;
}

void Canvas::DrawSprite(const Sprite* sprite, const Mat2D& m, Color tint, bool flipX, bool flipY) {
    if (!sprite || tint.a <= 0) return;
    const DeviceTexture* t = device_.SpriteTexture(sprite, memoryOnly_);
    if (!t) return;
    float x0 = t->origin.x, y0 = t->origin.y, x1 = x0 + t->extent.x, y1 = y0 + t->extent.y;
    // Negating both edges mirrors about the pivot, not about the image's middle: -0.2..0.8 becomes
    // 0.2..-0.8. The uv stay with their corners, so the picture turns over too.
    if (flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    if (flipY) {
        y0 = -y0;
        y1 = -y1;
    }
    Vec2 local[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Vec2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = ToPixels(m.Apply(local[i]));
    // v runs down the image, so the bottom corners take v 1.
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Quad(RegionOf(*t), p, uv, tint, true);
}

void Canvas::DrawSpriteAt(const Sprite* sprite, Vec2 c, Vec2 xAxis, Vec2 yAxis, Color tint) {
    if (!sprite || tint.a <= 0) return;
    const DeviceTexture* t = device_.SpriteTexture(sprite, memoryOnly_);
    if (!t) return;
    float x0 = t->origin.x, y0 = t->origin.y, x1 = x0 + t->extent.x, y1 = y0 + t->extent.y;
    // Same corner order as in DrawSprite, which the uv below and Quad depend on. The axes carry
    // rotation and scale, so no matrix is needed.
    Vec2 p[4] = {ToPixels(c + xAxis * x0 + yAxis * y0), ToPixels(c + xAxis * x1 + yAxis * y0),
                 ToPixels(c + xAxis * x1 + yAxis * y1), ToPixels(c + xAxis * x0 + yAxis * y1)};
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    Quad(RegionOf(*t), p, uv, tint, true);
}

void Canvas::DrawSpriteRect(const Sprite* sprite, const ViewportRect& rectIn, Color tint,
                            bool preserveAspect) {
    if (!sprite || tint.a <= 0 || rectIn.width <= 0 || rectIn.height <= 0) return;
    const DeviceTexture* t = device_.SpriteTexture(sprite, memoryOnly_);
    if (!t) return;
    ViewportRect rect = rectIn;
    Vec2 size = sprite->size();
    if (preserveAspect && size.x > 0 && size.y > 0) {
        // The smaller ratio fits the whole sprite, centred in the spare space: a 2 x 1 sprite in a
        // 100 x 100 rectangle gets s 50, size 100 x 50 and moves up by 25.
        float s = std::min(rect.width / size.x, rect.height / size.y);
        float w = size.x * s, h = size.y * s;
        rect = {rect.x + (rect.width - w) * 0.5f, rect.y + (rect.height - h) * 0.5f, w, h};
    }
    Vec2 boxMin = sprite->localMin();
    float border = sprite->recipe().border;
    // Target units per sprite unit: along each axis for plain stretching, uniform at the corners.
    float kx = rect.width / std::max(size.x, 1e-6f), ky = rect.height / std::max(size.y, 1e-6f);
    if (border <= 0) {
        // The sprite's box fills the rectangle, while the image may reach past it by its padding:
        // an image starting 0.1 units left of the box at kx 50 begins 5 pixels left of rect.x.
        ViewportRect img{rect.x + (t->origin.x - boxMin.x) * kx,
                         rect.y + (t->origin.y - boxMin.y) * ky, t->extent.x * kx,
                         t->extent.y * ky};
        Vec2 p[4] = {ToPixels({img.x, img.y}), ToPixels({img.x + img.width, img.y}),
                     ToPixels({img.x + img.width, img.y + img.height}),
                     ToPixels({img.x, img.y + img.height})};
        static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Quad(RegionOf(*t), p, uv, tint, true);  // an exact blit of the atlas rectangle
        return;
    }
    // In screen space the border takes its natural pixel size, so 0.1 units at 100 pixels per unit
    // stay 10 pixels however far the sprite is stretched. In world space it keeps its own units.
    float targetBorder = screenSpace_ ? border * sprite->pixelsPerUnit() : border;
    // Opposite corners may not overlap: in a rectangle 16 high, a border of 10 shrinks to 8, and k
    // shrinks with it so the corners keep their proportions.
    targetBorder = std::min(targetBorder, std::min(rect.width, rect.height) * 0.5f);
    float k = targetBorder / border;
    // Image-local insets (padding plus border) and where they land.
    float padL = boxMin.x - t->origin.x, padB = boxMin.y - t->origin.y;
    float padR = t->origin.x + t->extent.x - (boxMin.x + size.x),
          padT = t->origin.y + t->extent.y - (boxMin.y + size.y);
    // Grid lines of the three columns, with padding outside the rectangle. For x 0, width 100,
    // border 0.1, padding 0.02 on both sides and k 100 they are -2, 10, 90 and 102.
    float xs[4] = {rect.x - padL * k, rect.x + border * k, rect.x + rect.width - border * k,
                   rect.x + rect.width + padR * k};
    float ys[4] = {rect.y - padB * k, rect.y + border * k, rect.y + rect.height - border * k,
                   rect.y + rect.height + padT * k};
    // The same lines as fractions of the image: with an extent of 1.04 the example gives 0, 0.115,
    // 0.885 and 1.
    float us[4] = {0, (padL + border) / t->extent.x, 1 - (padR + border) / t->extent.x, 1};
    // Runs from 1 down to 0 because ys goes upwards while v goes down.
    float vs[4] = {1, 1 - (padB + border) / t->extent.y, (padT + border) / t->extent.y, 0};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Skips cells without area, such as the middle column when the borders use up the full
            // width.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Vec2 p[4] = {ToPixels({xs[i], ys[j]}), ToPixels({xs[i + 1], ys[j]}),
                         ToPixels({xs[i + 1], ys[j + 1]}), ToPixels({xs[i], ys[j + 1]})};
            Vec2 uv[4] = {
                {us[i], vs[j]}, {us[i + 1], vs[j]}, {us[i + 1], vs[j + 1]}, {us[i], vs[j + 1]}};
            Quad(RegionOf(*t), p, uv, tint, false);
        }
}

void Canvas::FillRect(const ViewportRect& rect, Color color) {
    if (color.a <= 0 || memoryOnly_) return;
    // Rectangles go through SDL's rectangle fill: far cheaper than two triangles in software.
    Flush();
    sdlPending_ = true;
    Vec2 a = ToPixels({rect.x, rect.y + rect.height}), b = ToPixels({rect.x + rect.width, rect.y});
    SDL_FRect r{a.x, a.y, b.x - a.x, b.y - a.y};
    SDL_Renderer* sdl = device_.renderer();
    // An opaque colour replaces what is there, so blending can be left out; blending is switched
    // back on afterwards.
    SDL_SetRenderDrawBlendMode(sdl, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, Byte(color.r), Byte(color.g), Byte(color.b), Byte(color.a));
    SDL_RenderFillRectF(sdl, &r);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    ++stats_.drawCalls;
}

void Canvas::DrawPolyline(const Vec2* pts, int n, float w0, float w1, Color c0, Color c1,
                          bool loop) {
    if (n < 2 || memoryOnly_) return;
    std::vector<float> along(n, 0);
    // Width and colour follow the distance travelled, not the point's number: points at 0, 1 and 4
    // units along get t 0, 0.25 and 1.
    for (int i = 1; i < n; ++i) along[i] = along[i - 1] + Distance(pts[i - 1], pts[i]);
    // If all points coincide the length is 0, and 1 stands in to keep the division below valid.
    float total = along[n - 1] > 0 ? along[n - 1] : 1;
    Use(nullptr);
    int base = static_cast<int>(vertices_.size());
    for (int i = 0; i < n; ++i) {
        // At an open end the point is its own neighbour, which makes that side's direction zero
        // and leaves the other segment to decide.
        Vec2 prev = i > 0 ? pts[i - 1] : (loop ? pts[n - 1] : pts[i]);
        Vec2 next = i < n - 1 ? pts[i + 1] : (loop ? pts[0] : pts[i]);
        Vec2 dIn = (pts[i] - prev).Normalized(), dOut = (next - pts[i]).Normalized();
        Vec2 dir = (dIn + dOut).Normalized();
        // The sum vanishes when the line doubles straight back or points coincide; one segment's
        // own direction is used then.
        if (dir.SqrLength() == 0) dir = dOut.SqrLength() > 0 ? dOut : dIn;
        Vec2 normal{-dir.y, dir.x};
        // Miter: widen the corner so both segments keep their width (capped at twice).
        Vec2 segDir = dOut.SqrLength() > 0 ? dOut : dIn;
        // Cosine of half the turning angle. A right-angle corner gives 0.707 and a miter of 1.41;
        // from a 120 degree turn on, the cap of 2 applies.
        float cosHalf = std::fabs(Dot(normal, Vec2{-segDir.y, segDir.x}));
        float miter = cosHalf > 0.5f ? 1.0f / cosHalf : 2.0f;
        float t = along[i] / total;
        float half = Lerp(w0, w1, t) * 0.5f * miter;
        Color c = Lerp(c0, c1, t);
        uint8_t r = Byte(c.r), g = Byte(c.g), b = Byte(c.b), a = Byte(c.a);
        Vec2 l = ToPixels(pts[i] + normal * half), rr = ToPixels(pts[i] - normal * half);
        vertices_.push_back({l.x, l.y, r, g, b, a, 0, 0});
        vertices_.push_back({rr.x, rr.y, r, g, b, a, 0, 0});
    }
    // A loop has one more segment, from the last point to the first. It is not part of total, so
    // width and colour blend back from the end values to the start values across it.
    int segments = loop ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        // Each point owns two vertices, left then right. The modulo closes a loop: with 4 points,
        // segment 3 joins back to point 0.
        int a = base + 2 * i, b = base + 2 * ((i + 1) % n);
        int idx[6] = {a, a + 1, b + 1, a, b + 1, b};
        indices_.insert(indices_.end(), idx, idx + 6);
    }
}

void Canvas::DrawText(const std::string& text, const ViewportRect& rect, const TextStyle& style) {
    if (text.empty() || style.color.a <= 0 || memoryOnly_) return;
    float pixelSize = style.size * scale_;
    // Text under 3 pixels is skipped before any layout or texture work.
    if (pixelSize < 3) return;
    int size = TextDrawer::QuantizeSize(pixelSize);
    // A width of 0 is what unwrapped text passes to Layout.
    float wrapPixels = style.wrap ? rect.width * scale_ : 0;
    auto lines = TextDrawer::Layout(text, static_cast<float>(size), style.bold, wrapPixels);
    float lineH = TextDrawer::LineHeight(static_cast<float>(size), style.bold);
    float blockH = lineH * static_cast<float>(lines.size());
    // The rectangle in SDL pixels.
    Vec2 topLeft = ToPixels({rect.x, rect.y + rect.height});
    float rw = rect.width * scale_, rh = rect.height * scale_;
    // y is the top of the first line, counted downwards, with End at the top of the rectangle: a
    // block of 40 in a height of 100 starts 0, 30 or 60 pixels below the top for End, Center and
    // otherwise.
    float y = style.vertical == TextAlign::End      ? topLeft.y
              : style.vertical == TextAlign::Center ? topLeft.y + (rh - blockH) * 0.5f
                                                    : topLeft.y + rh - blockH;
    for (const TextLine& line : lines) {
        const TextTexture* t = device_.LineTexture(line.text, size, style.bold);
        if (t) {
            float w = static_cast<float>(t->width);
            float x = style.horizontal == TextAlign::Start    ? topLeft.x
                      : style.horizontal == TextAlign::Center ? topLeft.x + (rw - w) * 0.5f
                                                              : topLeft.x + rw - w;
            // Whole-pixel positions let the line's texture map one to one onto the screen.
            float px = std::round(x),
                  py = std::round(y + (lineH - static_cast<float>(t->height)) * 0.5f);
            Vec2 p[4] = {{px, py + t->height}, {px + w, py + t->height}, {px + w, py}, {px, py}};
            static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            // The region has no pixels in memory, so text takes SDL's route even where sprites are
            // drawn directly.
            Quad({t->texture, {0, 0, t->width, t->height}, t->width, t->height}, p, uv, style.color,
                 true);
        }
        // Advances even when a line has no texture, so the following lines keep their places.
        y += lineH;
    }
}

void Canvas::DrawTextAt(const std::string& text, Vec2 anchor, const TextStyle& style) {
    // With an empty rectangle the alignment works about the point itself: centred text starts half
    // its width to the left, End-aligned text its full width. The zero width also means that no
    // wrap width is set.
    DrawText(text, {anchor.x, anchor.y, 0, 0}, style);
}

}  // namespace engine
