#pragma once
// Private to the render folder: one SDL renderer and the textures made for it (sprites rasterised
// once at the device's density, text lines cached by content, size and style).
#include <SDL.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/sprite.h"

namespace engine {

struct DeviceTexture {
    SDL_Texture* texture = nullptr;
    Vec2 origin;  // local bottom-left corner of the image (sprite units, pivot at 0)
    Vec2 extent;  // local size of the image
    float density = 0;
    int width = 0, height = 0;
};

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    long lastUsed = 0;
};

class RenderDevice {
  public:
    explicit RenderDevice(SDL_Renderer* renderer);
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    // Texture density in pixels per world unit: follows the main camera so sprites are drawn
    // about 1:1 (textures are made again when the zoom changes by 15 %); 0 uses each recipe's own.
    void SetDensity(float pixelsPerUnit);
    float density() const { return density_; }
    const DeviceTexture* SpriteTexture(const Sprite* sprite);
    const TextTexture* LineTexture(const std::string& line, int pixelSize, bool bold);
    // Frees text textures not used for a while.
    void EndFrame();
    long frame() const { return frame_; }
    int spriteTextureCount() const;

  private:
    SDL_Renderer* renderer_;
    float density_ = 0;
    std::vector<DeviceTexture> sprites_;  // by sprite id
    struct TextKey {
        std::string text;
        int size;
        bool bold;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        size_t operator()(const TextKey& k) const {
            return std::hash<std::string>()(k.text) ^ (static_cast<size_t>(k.size) << 1) ^
                   (k.bold ? 0x9e37 : 0);
        }
    };
    std::unordered_map<TextKey, TextTexture, TextKeyHash> text_;
    long frame_ = 0;
};

}  // namespace engine
