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

BakedLayer::Update BakedLayer::Refresh(RenderDevice& device, const std::vector<Member>& members,
                                       const View& view, double time) {
    const int w = std::max(view.screenW, 1), h = std::max(view.screenH, 1);
    if (!(view == view_) || static_cast<size_t>(w) * h != pixels_.size()) {
        if (static_cast<size_t>(w) * h != pixels_.size() || view.screenW != view_.screenW)
            Resize(w, h);
        view_ = view;
        Redraw(device, members, time);
        return Update::Redrawn;
    }
    const bool due = time - lastRedraw_ >= kRedrawInterval;
    if (members == members_) {
        if (!leftovers_ || !due) return Update::Kept;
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
    if (due) {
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

void BakedLayer::Resize(int w, int h) {
    pixels_.assign(static_cast<size_t>(w) * h, 0);
    bounds_ = {};
    tilesX_ = (w + kTileW - 1) / kTileW;
    tilesY_ = (h + kTileH - 1) / kTileH;
    inked_.assign(static_cast<size_t>(tilesX_) * tilesY_, 0);
    stale_.assign(inked_.size(), 0);
    inkedAreasDirty_ = true;
    anyStale_ = false;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
}

void BakedLayer::Redraw(RenderDevice& device, const std::vector<Member>& members, double time) {
    // Only inked tiles hold pixels; the cleared ones go to the texture clear.
    const int w = std::max(view_.screenW, 1), h = std::max(view_.screenH, 1);
    for (int ty = 0; ty < tilesY_; ++ty)
        for (int tx = 0; tx < tilesX_; ++tx) {
            const size_t t = static_cast<size_t>(ty) * tilesX_ + tx;
            if (!inked_[t]) continue;
            const int x0 = tx * kTileW, x1 = std::min(x0 + kTileW, w);
            for (int y = ty * kTileH, y1 = std::min(y + kTileH, h); y < y1; ++y)
                std::fill(pixels_.data() + static_cast<size_t>(y) * w + x0,
                          pixels_.data() + static_cast<size_t>(y) * w + x1, 0u);
            inked_[t] = 0;
            stale_[t] = 1;
            anyStale_ = true;
        }
    inkedAreasDirty_ = true;
    bounds_ = {};
    Paint(device, members, 0);
    members_ = members;
    leftovers_ = false;
    lastRedraw_ = time;
    ++redraws_;
}

void BakedLayer::MarkInked(const PixelBounds& area) {
    const int w = std::max(view_.screenW, 1), h = std::max(view_.screenH, 1);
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

void BakedLayer::Paint(RenderDevice& device, const std::vector<Member>& members, size_t from) {
    Canvas canvas(device, pixels_.data(), std::max(view_.screenW, 1), std::max(view_.screenH, 1));
    canvas.BeginCamera(view_.center, view_.halfExtents, view_.rect);
    // Each renderer's own bounds, so a corpse at one end and a stain at the other do not ink
    // the whole street between them.
    for (size_t i = from; i < members.size(); ++i) {
        canvas.ResetTouched();
        members[i].renderer->Draw(canvas);
        MarkInked(canvas.touched());
    }
}

std::vector<PixelBounds> BakedLayer::Areas(const std::vector<uint8_t>& flags) const {
    const int w = std::max(view_.screenW, 1), h = std::max(view_.screenH, 1);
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
    const int w = std::max(view_.screenW, 1);
    // SDL blends straight alpha: changed tiles go up unpremultiplied.
    for (const PixelBounds& s : Areas(stale_)) {
        SDL_Rect r{s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0};
        void* locked = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &r, &locked, &pitch) != 0) continue;
        for (int y = 0; y < r.h; ++y) {
            const uint32_t* src = pixels_.data() + static_cast<size_t>(s.y0 + y) * w + s.x0;
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) +
                                                    static_cast<size_t>(y) * pitch);
            for (int x = 0; x < r.w; ++x) dst[x] = QuadRasterizer::Unpremultiply(src[x]);
        }
        SDL_UnlockTexture(texture_);
    }
    std::fill(stale_.begin(), stale_.end(), 0);
    anyStale_ = false;
}

void BakedLayer::Draw(Canvas& canvas, float dx, float dy) {
    if (bounds_.empty()) return;
    const int w = std::max(view_.screenW, 1), h = std::max(view_.screenH, 1);
    if (canvas.drawsDirectly()) {
        canvas.CompositeLayer(pixels_.data(), w, inkedAreas(), static_cast<int>(std::lround(dx)),
                              static_cast<int>(std::lround(dy)));
        return;
    }
    SDL_Renderer* sdl = canvas.device().renderer();
    if (!texture_) {
        texture_ =
            SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!texture_) return;
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        std::fill(stale_.begin(), stale_.end(), 1);  // a new texture holds nothing yet
        anyStale_ = true;
    }
    Upload();
    // One copy of the part that holds pixels: SDL's renderers pay more for many small copies
    // than for the clear pixels between them.
    canvas.CopyLayer(texture_, bounds_, dx, dy);
}

}  // namespace engine
