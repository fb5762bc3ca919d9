#include "engine/render/baked_layer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/render_device.h"
#include "engine/render/renderer.h"

namespace engine {

BakedLayer::~BakedLayer() {
    if (texture_) SDL_DestroyTexture(texture_);
}

namespace {
// The view's size and zoom: a picture drawn for one serves every centre within its margin.
bool SameFrame(const BakedLayer::View& a, const BakedLayer::View& b) {
    return a.halfExtents == b.halfExtents && a.rect == b.rect && a.screenW == b.screenW &&
           a.screenH == b.screenH && a.density == b.density;
}

float PixelsPerUnit(const BakedLayer::View& v) {
    return v.halfExtents.y > 0 ? v.rect.height / (2 * v.halfExtents.y) : 1;
}

bool Whole(float pixels) {
    return std::fabs(pixels - std::round(pixels)) < 1e-3f;
}

int RoundUp(int v, int step) {
    return (v + step - 1) / step * step;
}
}  // namespace

BakedLayer::Update BakedLayer::Refresh(RenderDevice& device, const std::vector<Member>& members,
                                       const View& view, double time, bool exact, bool spare) {
    const int w = std::max(view.screenW, 1), h = std::max(view.screenH, 1);
    const View last = lastView_;
    lastView_ = view;
    if (pictureW_ == 0 || !SameFrame(view, view_)) {
        if (pictureW_ == 0 || view.screenW != view_.screenW || view.screenH != view_.screenH)
            Resize(w, h);
        Recentre(device, members, view, time);
        return Update::Redrawn;
    }
    // The pixels the view moved since the picture was drawn, and since the last frame.
    const float ppu = PixelsPerUnit(view);
    const float sx = (view.center.x - view_.center.x) * ppu,
                sy = (view.center.y - view_.center.y) * ppu;
    const float stepX = (view.center.x - last.center.x) * ppu,
                stepY = (view.center.y - last.center.y) * ppu;
    const bool past = std::fabs(sx) > static_cast<float>(marginX_) ||
                      std::fabs(sy) > static_cast<float>(marginY_);
    const bool between = !Whole(sx) || !Whole(sy);
    // A view that comes to rest between whole pixels gets a sharp picture again (a view that
    // creeps towards its goal does so at most every kRedrawInterval).
    const bool resting = std::fabs(stepX) < 0.25f && std::fabs(stepY) < 0.25f &&
                         time - lastRedraw_ >= kRedrawInterval;
    // Past half the margin the picture is drawn afresh early, on a frame no other layer is:
    // the layers of a walk do not all reach the margin, and cost a redraw, in the same frame.
    const bool halfway = std::fabs(sx) * 2 > static_cast<float>(marginX_) ||
                         std::fabs(sy) * 2 > static_cast<float>(marginY_);
    if (past || (between && exact) || (spare && ((between && resting) || halfway))) {
        Recentre(device, members, view, time);
        return Update::Redrawn;
    }
    slideX_ = -sx;  // the world moves left on the screen as the view moves right
    slideY_ = sy;   // and down (SDL's y) as it moves up
    const bool due = time - lastRedraw_ >= kRedrawInterval;
    if (members == members_) {
        if (!leftovers_ || !due || !spare) return Update::Kept;
        Redraw(device, members, time);
        return Update::Redrawn;
    }
    // Renderers that joined since: drawn over the picture (a new one sorts last).
    if (members.size() > members_.size() &&
        std::equal(members_.begin(), members_.end(), members.begin())) {
        Paint(device, members, members_.size());
        members_ = members;
        return Update::Added;
    }
    if (due && spare) {
        Redraw(device, members, time);
        return Update::Redrawn;
    }
    // Moved, changed or gone: the new looks go on top now, the old ones stay until the next redraw.
    std::vector<Member> known = members_, fresh;
    std::sort(known.begin(), known.end(), [](const Member& a, const Member& b) {
        return a.serial != b.serial ? a.serial < b.serial : a.signature < b.signature;
    });
    for (const Member& m : members) {
        auto it =
            std::lower_bound(known.begin(), known.end(), m, [](const Member& a, const Member& b) {
                return a.serial != b.serial ? a.serial < b.serial : a.signature < b.signature;
            });
        if (it == known.end() || !(*it == m)) fresh.push_back(m);
    }
    Paint(device, fresh, 0);
    members_ = members;
    leftovers_ = true;
    return Update::Added;
}

void BakedLayer::Recentre(RenderDevice& device, const std::vector<Member>& members,
                          const View& view, double time) {
    view_ = view;
    slideX_ = slideY_ = 0;
    Redraw(device, members, time);
}

void BakedLayer::Resize(int w, int h) {
    // An eighth of the width and a sixteenth of the height past each side: a walk across the
    // street slides the picture for a second or so between redraws.
    marginX_ = RoundUp(w / 8, kTileW);
    marginY_ = RoundUp(h / 16, kTileH);
    pictureW_ = w + 2 * marginX_;
    pictureH_ = h + 2 * marginY_;
    pixels_ = {};
    bandY0_ = bandY1_ = 0;
    bounds_ = {};
    tilesX_ = (pictureW_ + kTileW - 1) / kTileW;
    tilesY_ = (pictureH_ + kTileH - 1) / kTileH;
    inked_.assign(static_cast<size_t>(tilesX_) * tilesY_, 0);
    stale_.assign(inked_.size(), 0);
    inkedAreasDirty_ = true;
    anyStale_ = false;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

namespace {
// Tile rows of room past what a band must hold: stains that land a little beyond it do not
// make it grow every time.
constexpr int kSpareTileRows = 2;
}  // namespace

void BakedLayer::Refit(int y0, int y1) {
    if (y1 <= y0) {
        bandY0_ = bandY1_ = 0;
    } else {
        bandY0_ = std::max(0, (y0 / kTileH - kSpareTileRows) * kTileH);
        bandY1_ = std::min(pictureH_, RoundUp(y1, kTileH) + kSpareTileRows * kTileH);
    }
    pixels_.assign(static_cast<size_t>(pictureW_) * (bandY1_ - bandY0_), 0);
    pixels_.shrink_to_fit();
    std::fill(inked_.begin(), inked_.end(), 0);
    std::fill(stale_.begin(), stale_.end(), 0);
    anyStale_ = false;
    inkedAreasDirty_ = true;
    bounds_ = {};
    // A texture of the band's size is made at the next draw, and sent the whole band.
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void BakedLayer::Hold(int y0, int y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, pictureH_);
    if (y1 <= y0 || (bandY1_ > bandY0_ && y0 >= bandY0_ && y1 <= bandY1_)) return;
    if (bandY1_ <= bandY0_) {
        Refit(y0, y1);
        return;
    }
    const int from = std::min(bandY0_, std::max(0, (y0 / kTileH - kSpareTileRows) * kTileH));
    const int to =
        std::max(bandY1_, std::min(pictureH_, RoundUp(y1, kTileH) + kSpareTileRows * kTileH));
    std::vector<uint32_t> grown(static_cast<size_t>(pictureW_) * (to - from), 0);
    std::copy(pixels_.begin(), pixels_.end(),
              grown.begin() + static_cast<ptrdiff_t>(bandY0_ - from) * pictureW_);
    pixels_ = std::move(grown);
    bandY0_ = from;
    bandY1_ = to;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void BakedLayer::Redraw(RenderDevice& device, const std::vector<Member>& members, double time) {
    // A band that no longer fits what is drawn (too small, or far too big) is started afresh.
    const PixelBounds reach = Measure(device, members, 0);
    const int needed = reach.empty() ? 0 : RoundUp(reach.y1, kTileH) - reach.y0 / kTileH * kTileH;
    const bool fits = reach.empty() || (reach.y0 >= bandY0_ && reach.y1 <= bandY1_);
    if (!fits || bandY1_ - bandY0_ > needed + 2 * (kSpareTileRows + 2) * kTileH)
        Refit(reach.y0, reach.y1);
    // Only inked tiles hold pixels; the cleared ones go to the texture clear.
    const int w = pictureW_, h = pictureH_;
    for (int ty = 0; ty < tilesY_; ++ty)
        for (int tx = 0; tx < tilesX_; ++tx) {
            const size_t t = static_cast<size_t>(ty) * tilesX_ + tx;
            if (!inked_[t]) continue;
            const int x0 = tx * kTileW, x1 = std::min(x0 + kTileW, w);
            for (int y = ty * kTileH, y1 = std::min(y + kTileH, h); y < y1; ++y) {
                uint32_t* row = pixels_.data() + static_cast<size_t>(y - bandY0_) * w;
                std::fill(row + x0, row + x1, 0u);
            }
            inked_[t] = 0;
            stale_[t] = 1;
            anyStale_ = true;
        }
    inkedAreasDirty_ = true;
    bounds_ = {};
    Paint(device, members, 0, &reach);
    members_ = members;
    leftovers_ = false;
    lastRedraw_ = time;
    ++redraws_;
}

void BakedLayer::MarkInked(const PixelBounds& area) {
    const int w = pictureW_, h = pictureH_;
    const int x0 = std::max(area.x0, 0), y0 = std::max(area.y0, 0);
    const int x1 = std::min(area.x1, w), y1 = std::min(area.y1, h);
    if (x1 <= x0 || y1 <= y0) return;
    for (int ty = y0 / kTileH; ty <= (y1 - 1) / kTileH; ++ty)
        for (int tx = x0 / kTileW; tx <= (x1 - 1) / kTileW; ++tx) {
            const size_t t = static_cast<size_t>(ty) * tilesX_ + tx;
            inkedAreasDirty_ |= !inked_[t];
            inked_[t] = 1;
            stale_[t] = 1;
        }
    anyStale_ = true;
    bounds_.Add({x0, y0, x1, y1});
}

void BakedLayer::BeginView(Canvas& canvas) const {
    // The view widened by the margins at the same scale: the screen sits at (marginX, marginY).
    const float ppu = PixelsPerUnit(view_);
    const ViewportRect wide{view_.rect.x, view_.rect.y,
                            view_.rect.width + 2 * static_cast<float>(marginX_),
                            view_.rect.height + 2 * static_cast<float>(marginY_)};
    canvas.BeginCamera(view_.center,
                       view_.halfExtents + Vec2{static_cast<float>(marginX_) / ppu,
                                                static_cast<float>(marginY_) / ppu},
                       wide);
}

PixelBounds BakedLayer::Measure(RenderDevice& device, const std::vector<Member>& members,
                                size_t from) {
    Canvas canvas(device, nullptr, pictureW_, pictureH_, 0, pictureH_);
    BeginView(canvas);
    for (size_t i = from; i < members.size(); ++i) members[i].renderer->Draw(canvas);
    return canvas.touched();
}

void BakedLayer::Paint(RenderDevice& device, const std::vector<Member>& members, size_t from,
                       const PixelBounds* reach) {
    if (from >= members.size()) return;
    const PixelBounds measured = reach ? *reach : Measure(device, members, from);
    if (measured.empty()) return;
    Hold(measured.y0, measured.y1);
    Canvas canvas(device, pixels_.data(), pictureW_, pictureH_, bandY0_, bandY1_);
    BeginView(canvas);
    // Each renderer's own bounds, so a corpse at one end and a stain at the other do not ink
    // the whole street between them.
    for (size_t i = from; i < members.size(); ++i) {
        canvas.ResetTouched();
        members[i].renderer->Draw(canvas);
        MarkInked(canvas.touched());
    }
}

std::vector<PixelBounds> BakedLayer::Areas(const std::vector<uint8_t>& flags) const {
    const int w = pictureW_, h = pictureH_;
    std::vector<PixelBounds> areas;
    std::vector<size_t> above, here;  // the areas that end at the top of this row, and this row's
    for (int ty = 0; ty < tilesY_; ++ty) {
        here.clear();
        const int y0 = ty * kTileH, y1 = std::min(y0 + kTileH, h);
        for (int tx = 0; tx < tilesX_;) {
            if (!flags[static_cast<size_t>(ty) * tilesX_ + tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < tilesX_ && flags[static_cast<size_t>(ty) * tilesX_ + tx]) ++tx;
            const int x0 = start * kTileW, x1 = std::min(tx * kTileW, w);
            auto same = std::find_if(above.begin(), above.end(), [&](size_t a) {
                return areas[a].x0 == x0 && areas[a].x1 == x1;
            });
            if (same != above.end()) {
                areas[*same].y1 = y1;
                here.push_back(*same);
            } else {
                here.push_back(areas.size());
                areas.push_back({x0, y0, x1, y1});
            }
        }
        std::swap(above, here);
    }
    return areas;
}

const std::vector<PixelBounds>& BakedLayer::inkedAreas() {
    if (inkedAreasDirty_) {
        inkedAreas_ = Areas(inked_);
        inkedAreasDirty_ = false;
    }
    return inkedAreas_;
}

void BakedLayer::Upload() {
    if (!anyStale_) return;
    const int w = pictureW_;
    // SDL blends straight alpha: changed tiles go up unpremultiplied, a strip of rows at a time
    // through one small buffer that every layer shares (a streaming texture would keep a copy of
    // each layer's band).
    static std::vector<uint32_t> straight;
    constexpr int kStripRows = 2 * kTileH;
    for (const PixelBounds& s : Areas(stale_)) {
        const int y0 = std::max(s.y0, bandY0_), y1 = std::min(s.y1, bandY1_);
        for (int top = y0; top < y1; top += kStripRows) {
            const SDL_Rect r{s.x0, top - bandY0_, s.x1 - s.x0, std::min(kStripRows, y1 - top)};
            straight.resize(static_cast<size_t>(r.w) * r.h);
            for (int y = 0; y < r.h; ++y) {
                const uint32_t* src = pixels_.data() + static_cast<size_t>(r.y + y) * w + s.x0;
                uint32_t* dst = straight.data() + static_cast<size_t>(y) * r.w;
                for (int x = 0; x < r.w; ++x) dst[x] = QuadRasterizer::Unpremultiply(src[x]);
            }
            SDL_UpdateTexture(texture_, &r, straight.data(), r.w * 4);
        }
    }
    std::fill(stale_.begin(), stale_.end(), 0);
    anyStale_ = false;
}

void BakedLayer::Draw(Canvas& canvas, float dx, float dy) {
    if (bounds_.empty()) return;
    // The picture's screen part at the screen, moved as far as the view moved since it was drawn.
    const float x = dx + slideX_ - static_cast<float>(marginX_),
                y = dy + slideY_ - static_cast<float>(marginY_);
    if (canvas.drawsDirectly()) {
        canvas.CompositeLayer(pixels_.data(), pictureW_, bandY0_, inkedAreas(),
                              static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        return;
    }
    SDL_Renderer* sdl = canvas.device().renderer();
    if (!texture_) {
        texture_ = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     pictureW_, bandY1_ - bandY0_);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        // Sampled between texels: texel for texel at whole pixels, and a picture slid between
        // them is sampled as the sprites beside it are. Set once: a scale mode changed while
        // the frame's drawing is queued rebinds the texture under the queue (the atlas's
        // sprites of that frame came out blank).
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
        std::fill(stale_.begin(), stale_.end(), 1);  // a new texture holds nothing yet
        anyStale_ = true;
    }
    Upload();
    // One copy of the part that holds pixels: SDL's renderers pay more for many small copies
    // than for the clear pixels between them.
    const PixelBounds inBand{bounds_.x0, bounds_.y0 - bandY0_, bounds_.x1, bounds_.y1 - bandY0_};
    canvas.CopyLayer(texture_, inBand, x, y + static_cast<float>(bandY0_));
}

}  // namespace engine
