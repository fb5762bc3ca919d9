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
        if (static_cast<size_t>(w) * h != pixels_.size() || view.screenW != view_.screenW) {
            pixels_.assign(static_cast<size_t>(w) * h, 0);
            bounds_ = {};
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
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

void BakedLayer::Redraw(RenderDevice& device, const std::vector<Member>& members, double time) {
    const int w = std::max(view_.screenW, 1);
    for (int y = bounds_.y0; y < bounds_.y1; ++y)
        std::fill_n(pixels_.data() + static_cast<size_t>(y) * w + bounds_.x0,
                    bounds_.x1 - bounds_.x0, 0u);
    stale_.Add(bounds_);
    bounds_ = {};
    Paint(device, members, 0);
    members_ = members;
    leftovers_ = false;
    lastRedraw_ = time;
    ++redraws_;
}

void BakedLayer::Paint(RenderDevice& device, const std::vector<Member>& members, size_t from) {
    Canvas canvas(device, pixels_.data(), std::max(view_.screenW, 1), std::max(view_.screenH, 1));
    canvas.BeginCamera(view_.center, view_.halfExtents, view_.rect);
    for (size_t i = from; i < members.size(); ++i) members[i].renderer->Draw(canvas);
    bounds_.Add(canvas.touched());
    stale_.Add(canvas.touched());
}

void BakedLayer::Draw(Canvas& canvas, float dx, float dy) {
    if (bounds_.empty()) return;
    const int w = std::max(view_.screenW, 1), h = std::max(view_.screenH, 1);
    if (canvas.drawsDirectly()) {
        canvas.CompositeLayer(pixels_.data(), w, bounds_, static_cast<int>(std::lround(dx)),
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
        stale_ = {0, 0, w, h};
    }
    if (!stale_.empty()) {
        // SDL blends straight alpha: the stale part goes up unpremultiplied.
        PixelBounds s{std::max(stale_.x0, 0), std::max(stale_.y0, 0), std::min(stale_.x1, w),
                      std::min(stale_.y1, h)};
        SDL_Rect r{s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0};
        void* locked = nullptr;
        int pitch = 0;
        if (!s.empty() && SDL_LockTexture(texture_, &r, &locked, &pitch) == 0) {
            for (int y = 0; y < r.h; ++y) {
                const uint32_t* src = pixels_.data() + static_cast<size_t>(s.y0 + y) * w + s.x0;
                auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) +
                                                        static_cast<size_t>(y) * pitch);
                for (int x = 0; x < r.w; ++x) dst[x] = QuadRasterizer::Unpremultiply(src[x]);
            }
            SDL_UnlockTexture(texture_);
        }
        stale_ = {};
    }
    canvas.CopyLayer(texture_, bounds_, dx, dy);
}

}  // namespace engine
