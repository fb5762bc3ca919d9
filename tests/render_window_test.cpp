// The demo scene drawn offscreen is a real picture, and the same scene in a real window under Xvfb
// gives the same picture.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/random.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "support/game_content.h"
#include "support/private_display.h"
#include "support/x_tools.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
using deadlanes::testing::kContentFolder;

struct Picture {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Loads the demo scene into a world with the given backend, runs 30 frames and reads the picture.
Picture RenderDemo(RenderBackend backend) {
    for (const auto& e : deadlanes::testing::LoadGameAssets())
        EXPECT_EQ(e.find("/sprites/"), std::string::npos) << e;
    Random::Seed(5);
    World world;
    world.content().SetFolder(kContentFolder);
    auto& rs = world.AddSystem<RenderSystem>(world, backend, 1280, 720);
    EXPECT_TRUE(world.LoadSceneNow("RenderDemo"));
    for (int i = 0; i < 30; ++i) world.Frame(1 / 60.0f);
    Picture p;
    EXPECT_TRUE(rs.ReadPixels(p.rgba, p.w, p.h));
    return p;
}

// A street of three: a green block behind, blood stains settled on it (drawn from a kept layer)
// and a red block in front, nothing else, while the camera moves half a pixel a frame so that
// the layer's picture slides between whole pixels and onto them. Of twelve frames, the one whose
// centre (on the green block) is least green.
Picture SlidingLayerFrames(RenderBackend backend) {
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, backend, 320, 180);
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->SetPosition(Vec3{0, 0, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 2;
    cam->backgroundColor = {0.1f, 0.1f, 0.5f, 1};
    auto block = [](Color fill) {
        SpriteRecipe r;
        r.body.shape = SpriteShape::Rectangle;
        r.body.size = {1.5f, 1.5f};
        r.body.fill = fill;
        return r;
    };
    Sprite green("green", block({0, 1, 0, 1})), red("red", block({1, 0, 0, 1}));
    SpriteRecipe blot;
    blot.body.shape = SpriteShape::Circle;
    blot.body.size = {0.6f, 0.3f};
    blot.body.fill = {0.5f, 0, 0, 1};
    Sprite stain("stain", blot);
    auto place = [&](const Sprite* sprite, Vec2 at, int order, bool settled) {
        GameObject* o = world.CreateObject("Thing");
        o->SetPosition(at);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = sprite;
        sr->sortingOrder = order;
        sr->settled = settled;
    };
    place(&green, {0, 0}, -20, false);
    for (int i = 0; i < 4; ++i) place(&stain, {-1.5f + static_cast<float>(i), -1.5f}, -10, true);
    place(&red, {2.5f, 1.2f}, 10, false);
    world.Frame(1 / 60.0f);
    Picture worst;
    int worstGreen = 256;
    const float halfPixel = cam->orthographicSize / 180.0f;
    for (int i = 0; i < 12; ++i) {
        camObj->SetPosition(camObj->position() + Vec3{halfPixel, 0, 0});
        world.Frame(1 / 60.0f);
        Picture p;
        EXPECT_TRUE(rs.ReadPixels(p.rgba, p.w, p.h));
        if (p.w == 0) continue;
        if (int g = p.At(p.w / 2, p.h / 2)[1]; g < worstGreen) {
            worstGreen = g;
            worst = std::move(p);
        }
    }
    return worst;
}

// A grey tiled sprite covering the view, drawn directly (not from a kept layer), while the
// camera moves a third of a pixel a frame so that the copies' edges fall between pixels. Of six
// frames, the middle row of the one with the darkest pixel.
Picture TiledFrames(RenderBackend backend) {
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, backend, 320, 180);
    GameObject* camObj = world.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->SetPosition(Vec3{0.013f, 0.007f, -10});
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographicSize = 2;
    cam->backgroundColor = {0, 0, 0, 1};
    SpriteRecipe r;
    r.body.shape = SpriteShape::Rectangle;
    r.body.size = {0.37f, 0.37f};
    r.body.fill = {0.6f, 0.6f, 0.6f, 1};
    r.tile = true;
    Sprite grey("grey", r);
    GameObject* o = world.CreateObject("Tiles");
    o->SetPosition(Vec2{-5, -3});
    auto* sr = o->AddComponent<SpriteRenderer>();
    sr->sprite = &grey;
    sr->drawMode = "tiled";
    sr->size = {10, 6};
    world.Frame(1 / 60.0f);
    Picture worst;
    int darkest = 256;
    const float third = cam->orthographicSize / 270.0f;
    for (int i = 0; i < 6; ++i) {
        camObj->SetPosition(camObj->position() + Vec3{third, third, 0});
        world.Frame(1 / 60.0f);
        Picture p;
        EXPECT_TRUE(rs.ReadPixels(p.rgba, p.w, p.h));
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (int g = p.At(x, y)[1]; g < darkest) {
                    darkest = g;
                    worst = p;
                }
    }
    return worst;
}

}  // namespace

TEST(RenderPicture, DemoSceneOffscreenIsARealPicture) {
    Picture p = RenderDemo(RenderBackend::Offscreen);
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    std::set<uint32_t> colours;
    int dark = 0;
    for (int y = 0; y < p.h; y += 3)
        for (int x = 0; x < p.w; x += 3) {
            const uint8_t* c = p.At(x, y);
            colours.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
            if (c[0] < 60 && c[1] < 60 && c[2] < 60) ++dark;
        }
    EXPECT_GT(colours.size(), 40u) << "expected sprites of many colours";
    EXPECT_GT(dark, 200) << "expected outlines and the title";
    const uint8_t* corner = p.At(4, 4);
    EXPECT_EQ(corner[3], 255);

    fs::path file =
        fs::temp_directory_path() / ("deadlanes_render_demo_" + std::to_string(getpid()) + ".png");
    std::vector<std::string> errors;
    World world;
    world.content().SetFolder(kContentFolder);
    auto& rs = world.AddSystem<RenderSystem>(world, RenderBackend::None, 320, 180);
    ASSERT_TRUE(world.LoadSceneNow("RenderDemo"));
    world.Frame(1 / 60.0f);
    ASSERT_TRUE(rs.SaveScreenshot(file.string()));  // the None backend draws offscreen for it
    SDL_Surface* back = IMG_Load(file.string().c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, 320);
    EXPECT_EQ(back->h, 180);
    SDL_FreeSurface(back);
    fs::remove(file);
}

// Runs `draw` (the demo unless told otherwise) in a window on the display in a child process and
// returns its picture. The child keeps the display's libraries (X, GL, the desktop bus) and their
// leftovers out of this process; the picture comes back through a file.
bool DrawInWindow(const std::string& display, Picture& out,
                  Picture (*draw)(RenderBackend) = RenderDemo) {
    fs::path file =
        fs::temp_directory_path() / ("deadlanes_window_" + std::to_string(getpid()) + ".rgba");
    struct Drawn {
        bool ok;
        int w, h;
    };
    Drawn drawn{};
    std::string why;
    // The window run takes seconds; one that has not ended in two minutes is stuck.
    bool answered = deadlanes::testing::RunInChild(
        [&] {
            setenv("DISPLAY", display.c_str(), 1);
            // No session bus to launch: see the note on the tests' environment in CMakeLists.txt.
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
            Picture p = draw(RenderBackend::Window);
            Drawn d{p.w > 0 && !::testing::Test::HasFailure(), p.w, p.h};
            if (FILE* f = std::fopen(file.string().c_str(), "wb")) {
                d.ok = d.ok && std::fwrite(p.rgba.data(), 1, p.rgba.size(), f) == p.rgba.size();
                std::fclose(f);
            } else {
                d.ok = false;
            }
            return d;
        },
        120, drawn, why);
    if (!answered) ADD_FAILURE() << "the window run on " << display << ": " << why;
    bool ok = answered && drawn.ok && drawn.w > 0 && drawn.h > 0;
    if (ok) {
        out.w = drawn.w;
        out.h = drawn.h;
        out.rgba.resize(static_cast<size_t>(out.w) * out.h * 4);
        FILE* f = std::fopen(file.string().c_str(), "rb");
        ok = f && std::fread(out.rgba.data(), 1, out.rgba.size(), f) == out.rgba.size();
        if (f) std::fclose(f);
    }
    fs::remove(file);
    return ok;
}

TEST(RenderPicture, WindowUnderXvfbShowsTheSamePictureAsOffscreen) {
    if (!deadlanes::testing::HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    deadlanes::testing::PrivateDisplay xvfb;
    ASSERT_TRUE(xvfb.Start()) << xvfb.error();
    Picture window;
    ASSERT_TRUE(DrawInWindow(xvfb.name(), window)) << "the window run failed";
    Picture offscreen = RenderDemo(RenderBackend::Offscreen);
    Screen::SetSize(1280, 720);

    ASSERT_EQ(window.w, offscreen.w);
    ASSERT_EQ(window.h, offscreen.h);
    // Renderers place edges up to half a pixel apart and filter textures differently, so compare
    // the pictures at the scale of 8 x 8 pixel blocks: the same picture has the same blocks.
    const int B = 8, bw = window.w / B, bh = window.h / B;
    double sum = 0;
    int far = 0;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int d = 0;
            for (int k = 0; k < 3; ++k) {
                int a = 0, b = 0;
                for (int y = by * B; y < (by + 1) * B; ++y)
                    for (int x = bx * B; x < (bx + 1) * B; ++x) {
                        a += window.At(x, y)[k];
                        b += offscreen.At(x, y)[k];
                    }
                d = std::max(d, std::abs(a - b) / (B * B));
            }
            sum += d;
            if (d > 40)
                ++far;  // an edge one pixel apart changes a block by an eighth of its contrast
        }
    EXPECT_LT(sum / (bw * bh), 2.0) << "mean difference per block";
    EXPECT_LT(far, bw * bh / 200) << "blocks that differ a lot";
    if (HasFailure()) {
        // Keep both pictures for a look.
        for (auto* pic : {&window, &offscreen}) {
            fs::path file = fs::temp_directory_path() /
                            (pic == &window ? "deadlanes_window.png" : "deadlanes_offscreen.png");
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
                pic->rgba.data(), pic->w, pic->h, 32, pic->w * 4, SDL_PIXELFORMAT_RGBA32);
            IMG_SavePNG(s, file.string().c_str());
            SDL_FreeSurface(s);
            std::printf("picture kept: %s\n", file.string().c_str());
        }
    }
}

// A kept layer that slides with the camera in a window leaves the sprites drawn beside it in
// place (changing its texture's scale mode while the frame was queued once drew them blank).
TEST(RenderPicture, WindowKeepsTheSpritesBesideASlidingKeptLayer) {
    if (!deadlanes::testing::HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    deadlanes::testing::PrivateDisplay xvfb;
    ASSERT_TRUE(xvfb.Start()) << xvfb.error();
    Picture worst;
    ASSERT_TRUE(DrawInWindow(xvfb.name(), worst, SlidingLayerFrames)) << "the window run failed";
    const uint8_t* centre = worst.At(worst.w / 2, worst.h / 2);
    EXPECT_GT(centre[1], 200) << "the green block behind the stains was not drawn in a frame";
    EXPECT_LT(centre[2], 60);
}

// Copies of a tiled sprite meet without a seam in a window: their edges, filtered between
// pixels, once showed the clear gap around the image in the atlas as a dark line between every
// two copies of the sky and the street.
TEST(RenderPicture, WindowDrawsTiledCopiesWithoutSeams) {
    if (!deadlanes::testing::HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    deadlanes::testing::PrivateDisplay xvfb;
    ASSERT_TRUE(xvfb.Start()) << xvfb.error();
    Picture worst;
    ASSERT_TRUE(DrawInWindow(xvfb.name(), worst, TiledFrames)) << "the window run failed";
    int darkest = 256, atX = 0, atY = 0;
    for (int y = 0; y < worst.h; ++y)
        for (int x = 0; x < worst.w; ++x)
            if (int g = worst.At(x, y)[1]; g < darkest) {
                darkest = g;
                atX = x;
                atY = y;
            }
    EXPECT_GE(darkest, 150) << "a seam at pixel (" << atX << ", " << atY << ")";
}
