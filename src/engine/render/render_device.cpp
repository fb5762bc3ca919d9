#include "engine/render/render_device.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/platform/log.h"
#include "engine/platform/worker_pool.h"
#include "engine/render/baked_layer.h"
#include "engine/render/quad_rasterizer.h"
#include "engine/render/sprite_rasterizer.h"
#include "engine/render/text_drawer.h"

namespace engine {

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer) {}

RenderDevice::~RenderDevice() {
    layers_.clear();
    ResetAtlas();
    for (auto& [k, t] : text_)
        if (t.texture) SDL_DestroyTexture(t.texture);
}

WorkerPool* RenderDevice::pool() {
    if (!surface_) return nullptr;
    // Three helpers draw a crowded street in well under half the time; more gain little.
    if (!pool_) pool_ = std::make_unique<WorkerPool>(WorkerPool::DefaultThreads(3));
    return pool_.get();
}

void RenderDevice::SetDensity(float pixelsPerUnit) {
    density_ = pixelsPerUnit <= 0 ? 0 : Clamp(pixelsPerUnit, 8.0f, 512.0f);
}

int RenderDevice::spriteTextureCount() const {
    int n = 0;
    for (auto& t : sprites_)
        if (t.texture) ++n;
    return n;
}

namespace {
constexpr int kGap = 2;  // transparent pixels between atlas images, so filtering never bleeds
}

void RenderDevice::ResetAtlas() {
    for (auto& t : sprites_)
        if (t.texture && t.page < 0) SDL_DestroyTexture(t.texture);
    for (auto& p : pages_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    pages_.clear();
    sprites_.clear();
    wastedPixels_ = 0;
}

bool RenderDevice::Place(int width, int height, int& page, int& x, int& y) {
    const int w = width + kGap, h = height + kGap;
    if (w > kAtlasPageSize / 2 || h > kAtlasPageSize / 2) return false;
    for (size_t i = 0; i <= pages_.size(); ++i) {
        if (i == pages_.size()) {
            SDL_Texture* tex =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  kAtlasPageSize, kAtlasPageSize);
            if (!tex) return false;
            // Only what images are put in is ever sampled: each goes up with its clear gap.
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            pages_.emplace_back();
            pages_.back().texture = tex;
        }
        AtlasPage& p = pages_[i];
        if (p.cursorX + w > kAtlasPageSize) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfHeight = 0;
            p.cursorX = 0;
        }
        if (p.shelfY + h > kAtlasPageSize) continue;
        x = p.cursorX + kGap / 2;
        y = p.shelfY + kGap / 2;
        p.cursorX += w;
        p.shelfHeight = std::max(p.shelfHeight, h);
        page = static_cast<int>(i);
        return true;
    }
    return false;
}

float RenderDevice::WantedDensity(const Sprite* sprite) const {
    // Tiny sprites keep a minimum resolution so their edges stay smooth.
    float wanted = density_ > 0 ? density_ : sprite->pixelsPerUnit();
    float minSide = std::max(1e-3f, std::min(sprite->size().x, sprite->size().y));
    if (minSide * wanted < 8) wanted = 8 / minSide;
    return wanted;
}

bool RenderDevice::HasTexture(const Sprite* sprite, float wanted) const {
    if (sprite->id() >= sprites_.size()) return false;
    const DeviceTexture& t = sprites_[sprite->id()];
    // Textures are drawn about 1:1; a zoom of less than 15 % keeps them rather than
    // rasterising everything again.
    return t.texture && std::fabs(t.density / wanted - 1) < 0.15f;
}

namespace {
std::vector<uint32_t> Premultiplied(const SpriteImage& img) {
    std::vector<uint32_t> out(static_cast<size_t>(img.width) * img.height);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* c = &img.rgba[i * 4];
        out[i] = QuadRasterizer::Premultiply(c[0], c[1], c[2], c[3]);
    }
    return out;
}
}  // namespace

const DeviceTexture* RenderDevice::SpriteTexture(const Sprite* sprite, bool withPixels) {
    if (!sprite) return nullptr;
    const float wanted = WantedDensity(sprite);
    if (!HasTexture(sprite, wanted)) {
        const SpriteImage img = SpriteRasterizer::Rasterize(sprite->recipe(), wanted);
        const DeviceTexture* made = Install(sprite, wanted, img);
        if (made && withPixels && made->pixels.empty())
            sprites_[sprite->id()].pixels = Premultiplied(img);
        return made;
    }
    DeviceTexture& t = sprites_[sprite->id()];
    if (withPixels && t.pixels.empty())  // the same image again, at the texture's density
        t.pixels = Premultiplied(SpriteRasterizer::Rasterize(sprite->recipe(), t.density));
    return &t;
}

int RenderDevice::PrepareSprites(const std::vector<const Sprite*>& sprites) {
    std::vector<const Sprite*> todo;
    std::vector<float> densities;
    // Nearly every frame every sprite has its texture: those are passed first, and only the
    // few new ones are looked for among those queued already.
    for (const Sprite* s : sprites) {
        if (!s) continue;
        const float wanted = WantedDensity(s);
        if (HasTexture(s, wanted)) continue;
        if (std::any_of(todo.begin(), todo.end(),
                        [s](const Sprite* t) { return t->id() == s->id(); }))
            continue;
        todo.push_back(s);
        densities.push_back(wanted);
    }
    if (todo.empty()) return 0;
    std::vector<SpriteImage> images(todo.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < todo.size();)
            images[i] = SpriteRasterizer::Rasterize(todo[i]->recipe(), densities[i]);
    };
    // One sprite is made here; more are shared with up to seven helpers.
    const size_t helpers =
        std::min<size_t>(todo.size() - 1, static_cast<size_t>(WorkerPool::DefaultThreads(7)));
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    // Tallest first: the atlas is filled shelf by shelf, and a shelf is as tall as its tallest.
    std::vector<size_t> byHeight(todo.size());
    for (size_t i = 0; i < byHeight.size(); ++i) byHeight[i] = i;
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](size_t a, size_t b) { return images[a].height > images[b].height; });
    for (size_t i : byHeight) Install(todo[i], densities[i], images[i]);
    return static_cast<int>(todo.size());
}

const DeviceTexture* RenderDevice::Install(const Sprite* sprite, float wanted,
                                           const SpriteImage& img) {
    uint32_t id = sprite->id();
    if (id >= sprites_.size()) sprites_.resize(id + 64);
    DeviceTexture& t = sprites_[id];
    if (t.texture) {
        // The old image stays in its page until the atlas is rebuilt between frames: geometry
        // of this frame may still point at it.
        if (t.page < 0)
            SDL_DestroyTexture(t.texture);
        else
            wastedPixels_ += static_cast<long>(t.width) * t.height;
    }
    t = {};
    if (img.width <= 0 || img.height <= 0) return nullptr;
    std::vector<uint8_t> argb(img.rgba.size());
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                      SDL_PIXELFORMAT_ARGB8888, argb.data(), img.width * 4);
    int page = -1, x = 0, y = 0;
    SDL_Texture* tex = nullptr;
    // Nine-sliced sprites keep a texture of their own: their thin centre strips, stretched
    // far, must never sample a neighbour's pixels.
    const bool sliced = sprite->recipe().border > 0;
    if (!sliced && Place(img.width, img.height, page, x, y)) {
        tex = pages_[page].texture;
        // The image goes up with the gap round it, clear: filtering at its edges samples the gap
        // (the page itself is never cleared as a whole, which cost a 16 MiB upload).
        const int fw = img.width + kGap, fh = img.height + kGap;
        std::vector<uint8_t> framed(static_cast<size_t>(fw) * fh * 4, 0);
        for (int row = 0; row < img.height; ++row)
            std::copy_n(argb.data() + static_cast<size_t>(row) * img.width * 4, img.width * 4,
                        framed.data() + (static_cast<size_t>(row + kGap / 2) * fw + kGap / 2) * 4);
        // A tiled image's gap holds copies of its edge pixels: copies laid side by side at
        // positions between pixels are filtered at their edges, and a clear gap there showed a
        // thin dark seam between every two copies (the sky, the street).
        if (sprite->recipe().tile) {
            const size_t px = 4, half = kGap / 2;
            for (int row = 0; row < fh; ++row) {
                const int from = std::clamp(row, static_cast<int>(half),
                                            img.height + static_cast<int>(half) - 1);
                uint8_t* line = framed.data() + static_cast<size_t>(row) * fw * px;
                if (from != row)
                    std::copy_n(framed.data() + static_cast<size_t>(from) * fw * px, fw * px, line);
                for (size_t i = 0; i < half; ++i) {
                    std::copy_n(line + half * px, px, line + i * px);
                    std::copy_n(line + (half + img.width - 1) * px, px, line + (fw - 1 - i) * px);
                }
            }
        }
        SDL_Rect dst{x - kGap / 2, y - kGap / 2, fw, fh};
        SDL_UpdateTexture(tex, &dst, framed.data(), fw * 4);
        t.textureWidth = t.textureHeight = kAtlasPageSize;
    } else {
        // Too big for a page, or sliced: a texture of its own.
        tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                img.width, img.height);
        if (!tex) {
            Log::Error(std::string("render: could not make a texture for sprite '") +
                       sprite->name() + "': " + SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(tex, nullptr, argb.data(), img.width * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        x = y = 0;
        t.textureWidth = img.width;
        t.textureHeight = img.height;
    }
    if (surface_ || img.width * img.height <= kLargeImagePixels) t.pixels = Premultiplied(img);
    t.page = page;
    t.src = {x, y, img.width, img.height};
    t.texture = tex;
    t.origin = img.origin;
    t.extent = img.extent;
    t.density = wanted;
    t.width = img.width;
    t.height = img.height;
    return &t;
}

const TextTexture* RenderDevice::LineTexture(const std::string& line, int pixelSize, bool bold) {
    if (line.empty()) return nullptr;
    TextKey key{line, pixelSize, bold};
    auto it = text_.find(key);
    if (it != text_.end()) {
        it->second.lastUsed = frame_;
        return &it->second;
    }
    auto* font = static_cast<TTF_Font*>(TextDrawer::Font(static_cast<float>(pixelSize), bold));
    if (!font) return nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    TextTexture t{tex, s->w, s->h, frame_};
    SDL_FreeSurface(s);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return &(text_[key] = t);
}

BakedLayer& RenderDevice::Layer(int camera, int sortingLayer, int sortingOrder) {
    LayerEntry& e = layers_[{camera, sortingLayer, sortingOrder}];
    if (!e.layer) e.layer = std::make_unique<BakedLayer>();
    e.lastUsed = frame_;
    return *e.layer;
}

void RenderDevice::EndFrame() {
    for (auto it = layers_.begin(); it != layers_.end();)
        it = frame_ - it->second.lastUsed > 60 ? layers_.erase(it) : std::next(it);
    ++frame_;
    if (wastedPixels_ > static_cast<long>(kAtlasPageSize) * kAtlasPageSize) ResetAtlas();
    // Lines not drawn for two seconds are let go (looked for twice a second): the screens left
    // behind (menus, the shop, the finish screen) keep no textures, which would add up to
    // megabytes.
    if (frame_ % 30 != 0) return;
    for (auto it = text_.begin(); it != text_.end();) {
        if (frame_ - it->second.lastUsed > kTextFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = text_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
