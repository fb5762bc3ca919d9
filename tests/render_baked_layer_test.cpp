// Settled renderers (stains, corpses at rest) are drawn from kept pictures: the frame must look
// as if everything were drawn every frame, in the same order, and the picture must follow
// changes. Also the quad rasterizer that draws sprites into memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "bodies/body.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/quad_rasterizer.h"
#include "engine/render/render_system.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"

using namespace engine;

namespace {

SpriteRecipe Blob(Vec2 size, Color fill, SpriteShape shape = SpriteShape::Circle) {
    SpriteRecipe r;
    r.body.shape = shape;
    r.body.size = size;
    r.body.fill = fill;
    r.body.outline = {0.1f, 0.1f, 0.1f, 1};
    r.body.outlineWidth = 0.03f;
    return r;
}

struct SettledStreet : ::testing::Test {
    World world;
    RenderSystem& rs = world.AddSystem<RenderSystem>(world, RenderBackend::Offscreen, 320, 180);
    std::unique_ptr<Sprite> stain = std::make_unique<Sprite>(
        "stain", Blob({0.9f, 0.35f}, {0.55f, 0.05f, 0.05f, 1}, SpriteShape::Circle));
    std::unique_ptr<Sprite> limb = std::make_unique<Sprite>(
        "limb", Blob({0.3f, 0.8f}, {0.5f, 0.65f, 0.4f, 1}, SpriteShape::Capsule));

    SettledStreet() {
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->SetPosition(Vec3{0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->orthographicSize = 2;
        c->backgroundColor = {0.3f, 0.32f, 0.36f, 1};
    }
    SpriteRenderer* Stain(Vec2 at, float alpha = 0.8f) {
        GameObject* o = world.CreateObject("Stain");
        o->SetPosition(at);
        o->SetLocalRotation(at.x * 40);
        auto* sr = o->AddComponent<SpriteRenderer>();
        sr->sprite = stain.get();
        sr->sortingOrder = -12;
        sr->color = {1, 1, 1, alpha};
        sr->settled = true;
        return sr;
    }
    // A body of three rotated limbs in a sorting group of its own (a lane's place in the order).
    GameObject* Body(Vec2 at, int laneOrder, Color tint) {
        GameObject* root = world.CreateObject("Body");
        root->SetPosition(at);
        root->AddComponent<SortingGroup>()->sortingOrder = laneOrder;
        for (int i = 0; i < 3; ++i) {
            GameObject* part = world.CreateObject("Limb", root);
            part->SetLocalPosition(Vec2{0.2f * i - 0.2f, 0.1f * i});
            part->SetLocalRotation(30.0f * i - 75);
            auto* sr = part->AddComponent<SpriteRenderer>();
            sr->sprite = limb.get();
            sr->sortingOrder = i;
            sr->color = tint;
        }
        return root;
    }
    static void Settle(GameObject* body, bool on) {
        for (auto* sr : body->GetComponentsInChildren<SpriteRenderer>()) sr->settled = on;
    }
    std::vector<uint8_t> Frame() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(rs.ReadPixels(rgba, w, h));
        return rgba;
    }
    // The frame as it would look with nothing settled.
    std::vector<uint8_t> FrameDrawnAfresh() {
        std::vector<SpriteRenderer*> settled;
        for (Renderer* r : rs.DrawOrder())
            if (r->settled) {
                settled.push_back(static_cast<SpriteRenderer*>(r));
                r->settled = false;
            }
        auto rgba = Frame();
        for (auto* sr : settled) sr->settled = true;
        return rgba;
    }
    static int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return 256;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        return worst;
    }
};

}  // namespace

// Stains under everything; a corpse on lane order 5 between a body behind it (order 3) and one in
// front of it (order 7), all overlapping: the baked frame equals the frame drawn afresh.
TEST_F(SettledStreet, BakedLayersLookLikeDrawingEverythingInOrder) {
    for (int i = 0; i < 12; ++i) Stain({-1.6f + 0.3f * i, -1.0f + 0.1f * (i % 3)});
    Body({0.1f, -0.5f}, 3, {0.8f, 0.8f, 1, 1});
    GameObject* corpse = Body({0, -0.6f}, 5, {1, 0.8f, 0.8f, 1});
    Body({-0.1f, -0.7f}, 7, {0.8f, 1, 0.8f, 1});
    Settle(corpse, true);

    auto baked = Frame();
    EXPECT_EQ(rs.lastStats().layers, 2);  // the stains' place and the corpse's lane
    EXPECT_EQ(rs.lastStats().layersRedrawn, 2);
    // Premultiplying and back costs at most a step or two of rounding in faint pixels.
    EXPECT_LE(MaxDifference(baked, FrameDrawnAfresh()), 3);
}

TEST_F(SettledStreet, LayersFollowAddedMovedAndRemovedRenderers) {
    std::vector<SpriteRenderer*> stains;
    for (int i = 0; i < 6; ++i) stains.push_back(Stain({-1.5f + 0.6f * i, -1}));
    Frame();
    ASSERT_EQ(rs.lastStats().layersRedrawn, 1);

    Frame();  // nothing changed: the picture is kept
    EXPECT_EQ(rs.lastStats().layers, 1);
    EXPECT_EQ(rs.lastStats().layersRedrawn, 0);
    EXPECT_EQ(rs.lastStats().layersAddedTo, 0);

    Stain({0.2f, -0.4f});  // a new stain is drawn onto the picture
    auto added = Frame();
    EXPECT_EQ(rs.lastStats().layersAddedTo, 1);
    EXPECT_EQ(rs.lastStats().layersRedrawn, 0);
    EXPECT_LE(MaxDifference(added, FrameDrawnAfresh()), 3);

    // The pool moves the oldest stain and another is removed: the new spot shows at once, the
    // old spots are cleared by the next redraw, due a quarter second after the last one.
    stains[0]->gameObject()->SetPosition(Vec2{1.2f, 0.6f});
    world.DestroyImmediate(stains[3]->gameObject());
    Frame();
    EXPECT_EQ(rs.lastStats().layersRedrawn, 0);
    for (int i = 0; i < 15; ++i) world.Frame(0.02f);
    auto redrawn = Frame();
    EXPECT_EQ(rs.lastStats().layersRedrawn, 1);
    EXPECT_LE(MaxDifference(redrawn, FrameDrawnAfresh()), 3);

    // A view that moves by whole pixels (45 to a unit here) slides the picture, which reaches
    // 64 pixels past the screen's sides and 16 past its top and bottom; one that moves past half
    // of that is drawn afresh on a frame no other layer is, past all of it or between pixels at
    // once.
    struct Move {
        float x, y;  // pixels from the centre the picture was drawn for
        bool redrawn;
    };
    Vec2 drawnFor{0, 0};  // the view's centre when the picture was last drawn
    for (Move m :
         {Move{10, 0, false}, Move{-25, 0, false}, Move{-25, 6, false}, Move{-30, 8, false},
          Move{-33, 0, true}, Move{-70, 0, true}, Move{20.5f, 0, true}, Move{0, -20, true}}) {
        SCOPED_TRACE(::testing::Message() << "view moved by " << m.x << ", " << m.y);
        Vec2 at = drawnFor + Vec2{m.x, m.y} / 45.0f;
        Camera::main()->gameObject()->SetPosition(Vec3{at.x, at.y, -10});
        auto moved = Frame();
        EXPECT_EQ(rs.lastStats().layersRedrawn, m.redrawn ? 1 : 0);
        EXPECT_LE(MaxDifference(moved, FrameDrawnAfresh()), 3);
        if (m.redrawn) drawnFor = at;
    }

    // Nothing settled left: no layer.
    for (auto* sr : world.FindObjectsOfType<SpriteRenderer>()) sr->settled = false;
    Frame();
    EXPECT_EQ(rs.lastStats().layers, 0);
}

// Layers that may wait for their redraw take turns: a walk past half the margin redraws one
// layer a frame, and every frame still looks as if drawn afresh.
TEST_F(SettledStreet, LayersTakeTurnsToBeDrawnAfreshForAMovedView) {
    for (int i = 0; i < 6; ++i) Stain({-1.5f + 0.6f * i, -1});
    Settle(Body({0, -0.6f}, 5, {1, 0.8f, 0.8f, 1}), true);
    Frame();
    ASSERT_EQ(rs.lastStats().layersRedrawn, 2);
    Camera::main()->gameObject()->SetPosition(Vec3{40 / 45.0f, 0, -10});
    for (int expected : {1, 1, 0}) {
        auto moved = Frame();
        EXPECT_EQ(rs.lastStats().layers, 2);
        EXPECT_EQ(rs.lastStats().layersRedrawn, expected);
        EXPECT_LE(MaxDifference(moved, FrameDrawnAfresh()), 3);
    }
}

// The picture is kept in tiles of which only the inked ones are drawn: a stain across a tile
// corner, stains cut by the screen's edges (the last row of tiles is cut short), and the tiles a
// stain left when it moved and another was removed, which must come out clear.
TEST_F(SettledStreet, StainsAcrossTilesAndClearedTilesLookLikeDrawingEverything) {
    // 45 pixels to a unit, the screen's centre at (160, 90): (0.71, -0.13) is the pixel corner
    // (192, 96), where four tiles meet.
    SpriteRenderer* corner = Stain({0.71f, -0.13f}, 0.6f);
    SpriteRenderer* bottom = Stain({-2.6f, -1.96f}, 0.6f);
    Stain({3.4f, 1.95f}, 0.6f);
    auto baked = Frame();
    ASSERT_EQ(rs.lastStats().layersRedrawn, 1);
    EXPECT_LE(MaxDifference(baked, FrameDrawnAfresh()), 3);

    corner->gameObject()->SetPosition(Vec2{-1.2f, 0.9f});
    world.DestroyImmediate(bottom->gameObject());
    Frame();
    for (int i = 0; i < 15; ++i) world.Frame(0.02f);
    auto redrawn = Frame();
    ASSERT_EQ(rs.lastStats().layersRedrawn, 1);
    EXPECT_LE(MaxDifference(redrawn, FrameDrawnAfresh()), 3);
}

// A layer holds pixels for the rows its renderers reach, not the whole picture: a row of stains
// along the bottom; one far above it, which the band must grow to hold before it is drawn; and
// after that one is gone, the band shrinks back at the next redraw. Every frame looks as if
// everything were drawn afresh.
TEST_F(SettledStreet, ALayerHoldsOnlyTheRowsItsRenderersReach) {
    // The picture: 320 + 2 * 64 by 180 + 2 * 16 pixels.
    const size_t whole = size_t{448} * 212 * 4;
    for (int i = 0; i < 8; ++i) Stain({-3 + 0.8f * i, -1.6f});
    auto low = Frame();
    const size_t band = rs.lastStats().layerBytes;
    EXPECT_GT(band, 0u);
    EXPECT_LT(band, whole / 2);
    EXPECT_LE(MaxDifference(low, FrameDrawnAfresh()), 3);

    SpriteRenderer* high = Stain({0.5f, 1.8f});
    auto grown = Frame();
    EXPECT_EQ(rs.lastStats().layersAddedTo, 1);
    EXPECT_GT(rs.lastStats().layerBytes, band);
    EXPECT_LE(rs.lastStats().layerBytes, whole);
    EXPECT_LE(MaxDifference(grown, FrameDrawnAfresh()), 3);

    world.DestroyImmediate(high->gameObject());
    Frame();
    for (int i = 0; i < 15; ++i) world.Frame(0.02f);
    auto shrunk = Frame();
    ASSERT_EQ(rs.lastStats().layersRedrawn, 1);
    EXPECT_EQ(rs.lastStats().layerBytes, band);
    EXPECT_LE(MaxDifference(shrunk, FrameDrawnAfresh()), 3);
}

TEST_F(SettledStreet, RenderersSettleAfterTheirDelayOfGameTime) {
    GameObject* body = Body({0, 0}, 5, Color::White());
    auto* sr = body->GetComponentInChildren<SpriteRenderer>();
    sr->SettleAfter(1);
    for (int i = 0; i < 45; ++i) world.Frame(0.02f);
    EXPECT_FALSE(sr->IsSettled());
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_TRUE(sr->IsSettled());
}

// A dead body's sprites join the street's picture once its limbs have lost their physics.
TEST_F(SettledStreet, ADeadBodySettlesAfterItsLimbsLoseTheirPhysics) {
    GameObject* corpse = Body({0, -0.5f}, 5, Color::White());
    corpse->AddComponent<deadlanes::Body>();
    Frame();
    corpse->GetComponent<deadlanes::Body>()->Die();
    auto sprites = corpse->GetComponentsInChildren<SpriteRenderer>();
    ASSERT_EQ(sprites.size(), 3u);
    for (int i = 0; i < 250; ++i) world.Frame(0.02f);  // 5 s: still falling
    for (auto* sr : sprites) EXPECT_FALSE(sr->IsSettled());
    Frame();
    EXPECT_EQ(rs.lastStats().layers, 0);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    for (auto* sr : sprites) EXPECT_TRUE(sr->IsSettled());
    Frame();
    EXPECT_EQ(rs.lastStats().layers, 1);
}

// A 4 x 2 image (left half red, right half blue, opaque) drawn into an 8 x 8 grey picture.
TEST(QuadRasterizer, PlacesRotatesScalesAndBlendsImages) {
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF, grey = 0xFF404040;
    const uint32_t texels[8] = {red, red, blue, blue, red, red, blue, blue};
    const PixelImage image{texels, 4, 0, 0, 4, 2};
    struct Case {
        const char* name;
        Vec2 p[4];  // bottom-left, bottom-right, top-right, top-left (SDL pixels, y down)
        Color tint;
        int covered;
        uint32_t at16, at53;  // the pixels at x 1, y 6 and at x 5, y 3
    };
    const Case cases[] = {
        // Upright at (1, 5): a texel-for-texel copy over x 1..4, y 5..6.
        {"upright", {{1, 7}, {5, 7}, {5, 5}, {1, 5}}, Color::White(), 8, red, grey},
        // Turned a quarter: the image's bottom edge runs up the column x = 5..6.
        {"turned", {{5, 7}, {5, 3}, {7, 3}, {7, 7}}, Color::White(), 8, grey, blue},
        // Twice the size: 8 x 4 pixels over the whole bottom half.
        {"scaled", {{0, 8}, {8, 8}, {8, 4}, {0, 4}}, Color::White(), 32, red, grey},
        // Half transparent: half the image's colour over the grey.
        {"faded", {{1, 7}, {5, 7}, {5, 5}, {1, 5}}, {1, 1, 1, 0.5f}, 8, 0xFFA02020, grey},
    };
    const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(64, grey);
        PixelTarget target{pixels.data(), 8, 8, 8, 0, 0, 8, 8};
        PixelBounds touched;
        ASSERT_TRUE(QuadRasterizer::Draw(target, image, c.p, uv, c.tint, &touched));
        int changed = 0;
        for (uint32_t p : pixels) changed += p != grey;
        EXPECT_EQ(changed, c.covered);
        EXPECT_FALSE(touched.empty());
        auto near = [](uint32_t a, uint32_t b) {
            for (int s = 0; s < 32; s += 8)
                if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) >
                    2)
                    return false;
            return true;
        };
        EXPECT_TRUE(near(pixels[6 * 8 + 1], c.at16)) << std::hex << pixels[6 * 8 + 1];
        EXPECT_TRUE(near(pixels[3 * 8 + 5], c.at53)) << std::hex << pixels[3 * 8 + 5];
    }
    // Clipped to a rectangle, and a quad that is no parallelogram is left to the caller.
    std::vector<uint32_t> pixels(64, grey);
    PixelTarget clipped{pixels.data(), 8, 8, 8, 0, 0, 2, 8};
    const Vec2 whole[4] = {{0, 8}, {8, 8}, {8, 4}, {0, 4}};
    ASSERT_TRUE(QuadRasterizer::Draw(clipped, image, whole, uv, Color::White()));
    EXPECT_EQ(pixels[6 * 8 + 1], red);
    EXPECT_EQ(pixels[6 * 8 + 2], grey);
    const Vec2 kite[4] = {{0, 8}, {8, 8}, {6, 2}, {0, 4}};
    EXPECT_FALSE(QuadRasterizer::Draw(clipped, image, kite, uv, Color::White()));
}

// Upright quads side by side, stretched, meeting on edges that run through pixel centres as a
// scaled panel's slices do: each pixel between them is drawn once, by one of the two, with no
// gap and no double blend, whatever the quads' heights and where the edges fall.
TEST(QuadRasterizer, UprightQuadsSharingAnEdgeLeaveNoGap) {
    const uint32_t white = 0xFFFFFFFF, grey = 0xFF404040;
    const uint32_t texels[4] = {white, white, white, white};
    const PixelImage image{texels, 2, 0, 0, 2, 2};
    const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const int W = 64, H = 48;
    int gaps = 0, doubles = 0;
    for (int i = 0; i < 60; ++i) {
        // Edges at quarter and half pixels, and where a scale of 1.5 puts whole numbers.
        const float left = 2.25f + 0.173f * static_cast<float>(i), top = 1.5f + 0.37f * i * 0.1f;
        const float shared = left + 1.5f * (7.0f + 0.3333333f * static_cast<float>(i % 5));
        const float right = shared + 1.5f * 17.77f, bottom = top + 1.5f * (3.0f + (i % 7));
        const float below = bottom + 1.5f * 11.0f;
        std::vector<uint32_t> pixels(W * H, grey);
        PixelTarget target{pixels.data(), W, H, W, 0, 0, W, H};
        const Color half{1, 1, 1, 0.5f};
        for (const auto& [x0, x1] : {std::pair{left, shared}, std::pair{shared, right}})
            for (const auto& [y0, y1] : {std::pair{top, bottom}, std::pair{bottom, below}}) {
                const Vec2 p[4] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
                ASSERT_TRUE(QuadRasterizer::Draw(target, image, p, uv, half));
            }
        const uint32_t once =
            pixels[static_cast<size_t>(std::ceil(top)) * W + static_cast<size_t>(std::ceil(left))];
        const int xa = static_cast<int>(std::ceil(left - 0.5f)),
                  xb = static_cast<int>(std::ceil(right - 0.5f));
        const int ya = static_cast<int>(std::ceil(top - 0.5f)),
                  yb = static_cast<int>(std::ceil(below - 0.5f));
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * W + x];
                gaps += p == grey;
                doubles += p != grey && p != once;
            }
    }
    EXPECT_EQ(gaps, 0) << "pixels left out between quads";
    EXPECT_EQ(doubles, 0) << "pixels drawn by both quads";
}
