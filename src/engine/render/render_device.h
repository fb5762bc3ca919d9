#pragma once
// Private to the render folder: one SDL renderer and the textures made for it (sprites rasterised
// once at the device's density, text lines cached by content, size and style).
#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/render/sprite.h"

namespace engine {

// Where a sprite's image sits: a rectangle of a shared atlas page (or of a texture of its own when
// it is too big for a page), so that runs of sprites draw as one batch.
struct DeviceTexture {
    SDL_Texture* texture = nullptr;
    Vec2 origin;  // local bottom-left corner of the image (sprite units, pivot at 0)
    Vec2 extent;  // local size of the image
    float density = 0;
    int width = 0, height = 0;  // the image's size in pixels
    SDL_Rect src{0, 0, 0, 0};   // the image within its texture
    int textureWidth = 0, textureHeight = 0;
    int page = -1;  // atlas page, -1 for a texture of its own
    // The same image in memory, premultiplied (drawn by QuadRasterizer), the image's size: a page
    // keeps no copy of itself, whose shelves are mostly gaps and room not yet used. Empty for a
    // large image in a window until a kept layer draws it.
    std::vector<uint32_t> pixels;
};

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    long lastUsed = 0;
};

class BakedLayer;
class WorkerPool;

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
    // The surface the renderer draws into when it is a software renderer of ours (offscreen):
    // canvases then draw sprites into its pixels themselves.
    void SetTargetSurface(SDL_Surface* surface) { surface_ = surface; }
    SDL_Surface* targetSurface() const { return surface_; }
    // Threads that help draw into the target surface (made on first use; none without a surface).
    WorkerPool* pool();
    // The sprite's texture; `withPixels`: with its copy in memory too, made now if the sprite has
    // none (drawn into a kept layer in a window).
    const DeviceTexture* SpriteTexture(const Sprite* sprite, bool withPixels = false);
    // In a window, images larger than this (buildings, a blast's flash) keep no copy in memory
    // until one is drawn into a kept layer: sprites are drawn from their textures there.
    static constexpr int kLargeImagePixels = 256 * 256;
    // Makes the textures that `sprites` lack at the density they would be drawn at now, the
    // rasterising spread over several threads: a frame that meets many new sprites at once (a
    // scene's first, a kind of zombie not seen before) does not make them one after another.
    // Returns how many were made.
    int PrepareSprites(const std::vector<const Sprite*>& sprites);
    const TextTexture* LineTexture(const std::string& line, int pixelSize, bool bold);
    // Frees text textures not used for kTextFrames frames; starts the atlas afresh when
    // re-rasterised sprites have filled it with images no longer used.
    void EndFrame();
    long frame() const { return frame_; }
    int spriteTextureCount() const;
    int textTextureCount() const { return static_cast<int>(text_.size()); }
    static constexpr long kTextFrames = 120;
    int atlasPageCount() const { return static_cast<int>(pages_.size()); }
    // The baked picture of the settled renderers at a place in the draw order (sorting layer and
    // order) as a camera sees it; made on first use, dropped after 60 frames without use.
    BakedLayer& Layer(int camera, int sortingLayer, int sortingOrder);
    int layerCount() const { return static_cast<int>(layers_.size()); }
    static constexpr int kAtlasPageSize = 2048;

  private:
    SDL_Renderer* renderer_;
    SDL_Surface* surface_ = nullptr;
    float density_ = 0;
    std::vector<DeviceTexture> sprites_;  // by sprite id
    // Atlas pages filled shelf by shelf; images are never freed one by one, so the atlas is
    // rebuilt between frames once more than a page's worth is wasted.
    struct AtlasPage {
        SDL_Texture* texture = nullptr;
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
    };
    std::vector<AtlasPage> pages_;
    long wastedPixels_ = 0;
    bool Place(int width, int height, int& page, int& x, int& y);
    // The density a sprite's texture is made at now, and whether the one it has will do.
    float WantedDensity(const Sprite* sprite) const;
    bool HasTexture(const Sprite* sprite, float wanted) const;
    // Puts a rasterised image of the sprite into the atlas (or a texture of its own).
    const DeviceTexture* Install(const Sprite* sprite, float wanted, const SpriteImage& img);
    void ResetAtlas();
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
    struct LayerEntry {
        std::unique_ptr<BakedLayer> layer;
        long lastUsed = 0;
    };
    std::map<std::tuple<int, int, int>, LayerEntry> layers_;
    long frame_ = 0;
    std::unique_ptr<WorkerPool> pool_;
};

}  // namespace engine
