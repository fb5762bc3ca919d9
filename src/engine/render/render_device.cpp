#include "engine/render/render_device.h"

#include <SDL_ttf.h>

#include <cmath>

#include "engine/platform/log.h"
#include "engine/render/sprite_rasterizer.h"
#include "engine/render/text_drawer.h"

namespace engine {

RenderDevice::RenderDevice(SDL_Renderer* renderer) : renderer_(renderer) {}

RenderDevice::~RenderDevice() {
    for (auto& t : sprites_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    for (auto& [k, t] : text_)
        if (t.texture) SDL_DestroyTexture(t.texture);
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

const DeviceTexture* RenderDevice::SpriteTexture(const Sprite* sprite) {
    if (!sprite) return nullptr;
    uint32_t id = sprite->id();
    if (id >= sprites_.size()) sprites_.resize(id + 64);
    DeviceTexture& t = sprites_[id];
    // Tiny sprites keep a minimum resolution so their edges stay smooth.
    float wanted = density_ > 0 ? density_ : sprite->pixelsPerUnit();
    float minSide = std::max(1e-3f, std::min(sprite->size().x, sprite->size().y));
    if (minSide * wanted < 8) wanted = 8 / minSide;
    // Textures are drawn about 1:1; a zoom of less than 15 % keeps them rather than
    // rasterising everything again.
    if (t.texture && std::fabs(t.density / wanted - 1) < 0.15f) return &t;
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = {};
    SpriteImage img = SpriteRasterizer::Rasterize(sprite->recipe(), wanted);
    if (img.width <= 0 || img.height <= 0) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, img.width, img.height);
    if (!tex) {
        Log::Error(std::string("render: could not make a texture for sprite '") + sprite->name() +
                   "': " + SDL_GetError());
        return nullptr;
    }
    std::vector<uint8_t> argb(img.rgba.size());
    SDL_ConvertPixels(img.width, img.height, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), img.width * 4,
                      SDL_PIXELFORMAT_ARGB8888, argb.data(), img.width * 4);
    SDL_UpdateTexture(tex, nullptr, argb.data(), img.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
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

void RenderDevice::EndFrame() {
    ++frame_;
    if (text_.size() < 256) return;
    for (auto it = text_.begin(); it != text_.end();) {
        if (frame_ - it->second.lastUsed > 120) {
            SDL_DestroyTexture(it->second.texture);
            it = text_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
