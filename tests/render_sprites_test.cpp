// Sprite recipes: the content library loads cleanly and every sprite has pixels; bad recipes are
// reported with the file and the place; the rasteriser's edges are anti-aliased.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/core/asset.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_library.h"
#include "engine/render/sprite_rasterizer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/text_renderer.h"
#include "support/game_content.h"

using namespace engine;

namespace {
using deadlanes::testing::kContentFolder;

// Counts pixels in columns x0 up to but not including x1 whose alpha is above 8 of 255, so the
// faintest edge traces don't count. The default x1 lies far beyond the width and std::min cuts it
// back, which makes a call with the image alone cover all of it.
int Visible(const SpriteImage& img, int x0 = 0, int x1 = 1 << 30) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = x0; x < std::min(x1, img.width); ++x) n += img.AlphaAt(x, y) > 8;
    return n;
}
}  // namespace

TEST(SpriteLibrary, ContentSpritesLoadWithoutProblemsAndAllHavePixels) {
    // The asset registry is shared by the whole process, so it is emptied before and after:
    // sprites left by another test could otherwise satisfy Find or be counted in the loop below.
    Assets::Clear();
    std::vector<std::string> errors;
    int n = SpriteLibrary::LoadFolder(kContentFolder, errors);
    for (auto& e : errors) ADD_FAILURE() << e;
    EXPECT_GT(n, 150);
    for (const char* name :
         {"ZombieHeadA", "PlayerChest", "BloodDecal1", "GunShotgun", "Barrier", "Sky", "UIPanel",
          "IconCoin", "us", "unknown", "MuzzleFlash1", "Shell"})
        EXPECT_NE(Sprite::Find(name), nullptr) << name;
    // The downcast holds because the list is asked for by Sprite's own asset kind. Rasterising
    // each recipe catches one that parses without a problem but draws nothing.
    for (const Asset* a : Assets::All(Sprite::kAssetKind)) {
        auto* s = static_cast<const Sprite*>(a);
        SpriteImage img = SpriteRasterizer::Rasterize(s->recipe(), 40);
        EXPECT_GT(Visible(img), 0) << s->name() << " has no visible pixels";
    }
    Assets::Clear();
}

TEST(SpriteLibrary, BadRecipesNameTheFileAndThePlace) {
    Assets::Clear();
    struct Case {
        const char* text;
        // Matched as a substring of all the reported errors joined together, so it may stop in the
        // middle of a message.
        const char* expected;
    };
    // Problems inside well-formed JSON are placed by the path to the key; the last case is cut off
    // before its braces close, so it is placed by line number instead.
    const Case cases[] = {
        {R"({ "A": { "shape": "hexagon" } })", "bad.json: /A/shape: expected one of rectangle"},
        {R"({ "A": { "size": [1] } })", "bad.json: /A/size: expected [x, y]"},
        {R"({ "A": { "fill": "@nope" } })", "bad.json: /A/fill: no palette colour 'nope'"},
        {R"({ "A": { "fill": "#12" } })", "bad.json: /A/fill: expected a colour"},
        {R"({ "A": { "extends": "B" } })", "bad.json: /A/extends: no sprite named 'B'"},
        {R"({ "A": { "extends": "B" }, "B": { "extends": "A" } })",
         "extends itself through a cycle"},
        {R"({ "A": { "marks": [ { "center": [0.5, 0.5], "wobble": 1 } ] } })",
         "bad.json: /A/marks/0/wobble: unknown mark key"},
        {R"({ "A": { "shape": "polygon", "points": [[0, 0], [1, 1]] } })",
         "bad.json: /A/points: a polygon needs at least 3 points"},
        {R"({ "A": { "colour": "red" } })", "bad.json: /A/colour: unknown sprite key"},
        {R"({ "A": { "size": [1, 1] )", "bad.json:1:"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        SpriteLibrary::LoadTexts({{"bad.json", c.text}}, errors);
        std::string all;
        for (auto& e : errors) all += e + "\n";
        EXPECT_NE(all.find(c.expected), std::string::npos) << c.text << "\n" << all;
        EXPECT_EQ(Sprite::Find("A"), nullptr) << "a broken recipe makes no sprite: " << c.text;
        Assets::Clear();
    }
}

TEST(SpriteLibrary, ExtendsOverridesAndPaletteAcrossFiles) {
    Assets::Clear();
    std::vector<std::string> errors;
    // The palette sits in one text and its user in another, so @skin resolves only if colours are
    // shared between the files of a load.
    SpriteLibrary::LoadTexts(
        {{"a.json", R"({ "palette": { "skin": "#102030" } })"},
         {"b.json",
          R"({ "Base": { "shape": "circle", "size": [2, 1], "fill": "@skin", "pivot": [0.5, 0] },
                                             "Pale": { "extends": "Base", "fill": "#ffffff" } })"}},
        errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const Sprite* base = Sprite::Find("Base");
    const Sprite* pale = Sprite::Find("Pale");
    ASSERT_TRUE(base && pale);
    EXPECT_EQ(pale->name(), "Pale");
    EXPECT_EQ(pale->recipe().body.shape, SpriteShape::Circle);
    EXPECT_EQ(pale->size(), Vec2(2, 1));
    EXPECT_EQ(pale->recipe().body.fill, Color::White());
    // Green is the second pair of #102030: 0x20 is 32, and 32 / 255 is about 0.125.
    EXPECT_NEAR(base->recipe().body.fill.g, 0x20 / 255.0f, 1e-4f);
    // Pale inherits size (2, 1) and pivot (0.5, 0), so its lower left corner is (-0.5 * 2, -0 * 1)
    // = (-1, 0).
    EXPECT_EQ(pale->localMin(), Vec2(-1, 0));
    Assets::Clear();
}

TEST(SpriteRaster, ShapesHaveSoftEdgesAndTheRightCoverage) {
    SpriteRecipe r;
    r.body.shape = SpriteShape::Circle;
    r.body.size = {1, 1};
    SpriteImage img = SpriteRasterizer::Rasterize(r, 64);
    // The disc covers about pi/4 of its box.
    float covered = 0;
    int partial = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t a = img.AlphaAt(x, y);
            covered += a / 255.0f;
            partial += a > 0 && a < 255;
        }
    // The sum runs over the whole image, padding included, but is divided by the 64 x 64 box
    // alone; the clear padding adds nothing.
    EXPECT_NEAR(covered / (64 * 64), kPi / 4, 0.01);
    EXPECT_GT(partial, 100) << "edges are anti-aliased";
    EXPECT_EQ(img.AlphaAt(img.width / 2, img.height / 2), 255);
    EXPECT_EQ(img.AlphaAt(0, 0), 0);

    // A mark clipped to the body never shows outside its silhouette (here: the image's padding
    // right of the box); an unclipped one does.
    SpriteRecipe m;
    m.body.size = {1, 1};
    // The body is invisible yet still gives the silhouette for clipping, so each pixel counted
    // below comes from the mark.
    m.body.fill = Color::Clear();
    SpriteShapeRecipe dot;
    dot.shape = SpriteShape::Circle;
    // Centred on the box's right edge, half of the dot lies outside. At 32 pixels a unit it is 16
    // across, so the clipped half keeps about 100 pixels.
    dot.center = {1.0f, 0.5f};
    dot.size = {0.5f, 0.5f};
    m.marks = {dot};
    SpriteImage clipped = SpriteRasterizer::Rasterize(m, 32);
    EXPECT_GT(Visible(clipped), 50);
    // Starting at width - 1 looks at the last column only, which is padding.
    EXPECT_EQ(Visible(clipped, clipped.width - 1), 0);
    m.marks[0].clip = false;
    SpriteImage free = SpriteRasterizer::Rasterize(m, 32);
    EXPECT_GT(Visible(free, free.width - 1), 4);
}

// Writes every content sprite onto one labelled sheet (run by hand to look at the art):
//   DEADLANES_SPRITE_SHEET=/tmp/sheet.png deadlanes_tests --gtest_also_run_disabled_tests
//   --gtest_filter='*SpriteSheet*'
TEST(SpriteLibrary, DISABLED_SpriteSheet) {
    const char* out = std::getenv("DEADLANES_SPRITE_SHEET");
    if (!out) GTEST_SKIP();
    Assets::Clear();
    std::vector<std::string> errors;
    SpriteLibrary::LoadFolder(kContentFolder, errors);
    World world;
    auto& rs = world.AddSystem<RenderSystem>(world, RenderBackend::Offscreen, 2400, 1500);
    GameObject* cam = world.CreateObject("Cam");
    // The view is 15 units high and 24 wide at 2400 x 1500, so this centre puts the sheet's top
    // left corner at the origin, with y running down to -15.
    cam->SetPosition(Vec3{12, -7.5f, -10});
    cam->AddComponent<Camera>()->orthographicSize = 7.5f;
    cam->GetComponent<Camera>()->backgroundColor = {0.55f, 0.6f, 0.62f, 1};
    int i = 0;
    for (const Asset* a : Assets::All(Sprite::kAssetKind)) {
        auto* s = static_cast<const Sprite*>(a);
        // Twenty columns of 1.2 fill the 24 units, and twelve rows of 1.25 fill the height. Sprite
        // 23 lands in column 3, row 1, at (4.2, -1.95).
        float cx = 0.6f + (i % 20) * 1.2f, cy = -0.7f - (i / 20) * 1.25f;
        GameObject* o = world.CreateObject(s->name());
        // Shrinks a sprite whose longer side exceeds 0.9 to fit its cell and never enlarges one: a
        // side of 3 gives 0.3, a side of 0.5 gives 1.
        float k = 0.9f / std::max(std::max(s->size().x, s->size().y), 0.9f);
        o->SetLocalScale(Vec2{k, k});
        // The offset from pivot to the middle of the scaled sprite; subtracting it centres the
        // picture in its cell wherever the pivot is. The extra 0.1 upwards leaves room for the
        // label.
        Vec2 mid = (s->localMin() + s->localMax()) * 0.5f * k;
        o->SetPosition(Vec2{cx - mid.x, cy - mid.y + 0.1f});
        o->AddComponent<SpriteRenderer>()->sprite = s;
        GameObject* label = world.CreateObject(s->name() + " label");
        label->SetPosition(Vec2{cx, cy - 0.5f});
        auto* t = label->AddComponent<TextRenderer>();
        t->text = s->name();
        t->size = 0.16f;
        ++i;
    }
    EXPECT_TRUE(rs.SaveScreenshot(out));
    Assets::Clear();
}
