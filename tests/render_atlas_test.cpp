// Sprites share atlas pages, so a run of different sprites is one batch, and each still shows its
// own image (the atlas rectangle is mapped right, rotated or upright, whatever the draw path).
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/render_device.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_drawer.h"
#include "support/game_content.h"

using namespace engine;

namespace {
SpriteRecipe Square(Color fill, float side) {
    SpriteRecipe r;
    r.body.shape = SpriteShape::Rectangle;
    r.body.size = {side, side};
    r.body.fill = fill;
    r.pivot = {0.5f, 0.5f};
    return r;
}
}  // namespace

TEST(RenderAtlas, DifferentSpritesBatchTogetherAndKeepTheirOwnPixels) {
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, RenderBackend::Offscreen, 400, 200);
    GameObject* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition(Vec3{0, 0, -10});
    auto* camera = cam->AddComponent<Camera>();
    camera->orthographicSize = 5;  // 20 pixels per unit
    camera->backgroundColor = {0, 0, 0, 1};

    // Eight sprites of distinct colours.
    std::vector<std::unique_ptr<Sprite>> sprites;
    const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1},
                             {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}, {1, 0.5f, 0, 1}};
    for (int i = 0; i < 8; ++i) {
        sprites.push_back(
            std::make_unique<Sprite>("square" + std::to_string(i), Square(colours[i], 1.2f)));
        GameObject* o = world.CreateObject("Square");
        o->SetPosition(Vec2{-8.75f + 2.5f * i, 0});
        o->SetLocalRotation(i % 2 ? 20.0f : -15.0f);  // turned: drawn as triangles
        o->AddComponent<SpriteRenderer>()->sprite = sprites.back().get();
    }
    world.Frame(0.02f);

    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(rs.ReadPixels(rgba, w, h));
    for (int i = 0; i < 8; ++i) {
        int px = static_cast<int>((-8.75f + 2.5f * i + 10) * 20), py = h / 2;
        const uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
        EXPECT_NEAR(p[0], colours[i].r * 255, 3) << "sprite " << i;
        EXPECT_NEAR(p[1], colours[i].g * 255, 3) << "sprite " << i;
        EXPECT_NEAR(p[2], colours[i].b * 255, 3) << "sprite " << i;
    }
    // Eight different images, yet one batch of triangles (and one fill for the background).
    EXPECT_LE(rs.lastStats().drawCalls, 2);
}

// A nine-sliced panel stretched far on screen shows its own fill in the middle, whatever other
// sprites were packed before it.
TEST(RenderAtlas, StretchedSlicedPanelsKeepTheirOwnCentre) {
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, RenderBackend::Offscreen, 400, 200);
    GameObject* cam = world.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->SetPosition(Vec3{0, 0, -10});
    cam->AddComponent<Camera>()->orthographicSize = 5;
    std::vector<std::unique_ptr<Sprite>> sprites;
    for (int i = 0; i < 6; ++i) {  // neighbours in the atlas, bright red
        sprites.push_back(
            std::make_unique<Sprite>("block" + std::to_string(i), Square({1, 0, 0, 1}, 0.5f)));
        GameObject* o = world.CreateObject("Block");
        o->SetPosition(Vec2{-9.0f + i, 4});
        o->AddComponent<SpriteRenderer>()->sprite = sprites.back().get();
    }
    SpriteRecipe panel = Square({0.1f, 0.2f, 0.8f, 1}, 0.3f);
    panel.body.outline = {1, 1, 1, 1};
    panel.body.outlineWidth = 0.02f;
    panel.border = 0.08f;
    Sprite panelSprite("panel", panel);
    rs.AddOverlay(10, [&](Canvas& c) {
        c.DrawSpriteRect(&panelSprite, {100, 20, 280, 120}, {1, 1, 1, 1});
    });
    world.Frame(0.02f);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(rs.ReadPixels(rgba, w, h));
    for (int px : {150, 240, 330})
        for (int py : {h - 50, h - 80, h - 110}) {  // screen y runs up, picture rows down
            const uint8_t* p = &rgba[(static_cast<size_t>(py) * w + px) * 4];
            EXPECT_NEAR(p[0], 0.1f * 255, 4) << px << "," << py;
            EXPECT_NEAR(p[2], 0.8f * 255, 4) << px << "," << py;
            EXPECT_EQ(p[3], 255) << px << "," << py;
        }
}

// Text lines keep their textures while they are drawn and let them go two seconds after: a line
// drawn every frame keeps its one texture however many others come and go.
TEST(RenderAtlas, TextLinesNotDrawnForAWhileLetTheirTexturesGo) {
    TextDrawer::SetContentFolder(deadlanes::testing::kContentFolder);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    {
        RenderDevice device(renderer);
        const TextTexture* kept = device.LineTexture("Day 3", 24, true);
        ASSERT_NE(kept, nullptr);
        for (int frame = 0; frame < 3 * RenderDevice::kTextFrames; ++frame) {
            EXPECT_EQ(device.LineTexture("Day 3", 24, true), kept);
            if (frame < 40) device.LineTexture("$" + std::to_string(frame), 18, false);
            device.EndFrame();
        }
        EXPECT_EQ(device.textTextureCount(), 1);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Offscreen, sprites go straight into the pixels (queued, and drawn in pieces of rows shared by
// threads) while fills go through SDL: each still covers what was drawn before it, across the
// pieces' seams.
TEST(RenderAtlas, SpritesAndFillsDrawnOffscreenKeepTheirOrder) {
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, RenderBackend::Offscreen, 200, 200);
    Sprite red("red", Square({1, 0, 0, 1}, 1)), green("green", Square({0, 1, 0, 1}, 1));
    rs.AddOverlay(10, [&](Canvas& c) {
        c.DrawSpriteRect(&red, {20, 20, 100, 100}, {1, 1, 1, 1});
        c.FillRect({60, 60, 100, 100}, {0, 0, 1, 1});
        c.DrawSpriteRect(&green, {100, 100, 80, 80}, {1, 1, 1, 1});
    });
    world.Frame(0.02f);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(rs.ReadPixels(rgba, w, h));
    struct Probe {
        int x, y;  // screen pixels, y up
        uint8_t r, g, b;
    };
    for (Probe p : {Probe{40, 40, 255, 0, 0}, Probe{80, 80, 0, 0, 255}, Probe{150, 70, 0, 0, 255},
                    Probe{140, 140, 0, 255, 0}, Probe{170, 170, 0, 255, 0}}) {
        const uint8_t* px = &rgba[(static_cast<size_t>(h - 1 - p.y) * w + p.x) * 4];
        EXPECT_NEAR(px[0], p.r, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 3) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 3) << p.x << "," << p.y;
    }
}

// In a window, a large image keeps no copy in memory until a kept layer draws it; the copy then
// made is the image the texture was made from. Drawing into memory (offscreen) keeps every copy.
TEST(RenderAtlas, LargeImagesInAWindowGetTheirCopyInMemoryWhenALayerDrawsThem) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    Sprite small("small", Square({0.2f, 0.6f, 0.3f, 1}, 1));
    SpriteRecipe wall = Square({0.5f, 0.4f, 0.3f, 1}, 10);  // 10 units at 32 pixels a unit
    wall.body.outline = {0.1f, 0.1f, 0.1f, 1};
    wall.body.outlineWidth = 0.2f;
    Sprite large("large", wall);
    {
        RenderDevice offscreen(renderer);
        offscreen.SetTargetSurface(surface);
        const std::vector<uint32_t> drawn = offscreen.SpriteTexture(&large)->pixels;
        ASSERT_GT(drawn.size(), size_t{RenderDevice::kLargeImagePixels});

        RenderDevice window(renderer);
        EXPECT_FALSE(window.SpriteTexture(&small)->pixels.empty());
        EXPECT_TRUE(window.SpriteTexture(&large)->pixels.empty());
        EXPECT_EQ(window.SpriteTexture(&large, true)->pixels, drawn);

        RenderDevice layerFirst(renderer);  // a kept layer is the first to draw it
        EXPECT_EQ(layerFirst.SpriteTexture(&large, true)->pixels, drawn);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
