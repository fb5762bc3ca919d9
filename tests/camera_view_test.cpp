// The camera's letterboxing, following and screen-to-world mapping.
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "player/camera_aspect_ratio_keeper.h"
#include "player/smooth_follow.h"

using namespace engine;
using namespace deadlanes;

namespace {
// Runs the camera code in a small live world and compares viewport rectangles, mapped points and
// positions with values worked out by hand, within small tolerances. The fixture gives each test
// one camera tagged as main at (3, 1, -10), and the tests then step frames or call the camera,
// follow and shake code directly. The screen size is global state that tests change at will, so
// TearDown puts 1280 x 720 back for whatever runs next.
struct CameraWorld : ::testing::Test {
    World world;
    Camera* cam = nullptr;
    void SetUp() override {
        GameObject* o = world.CreateObject("Main Camera");
        o->SetTag("MainCamera");
        o->SetPosition(Vec3{3, 1, -10});
        cam = o->AddComponent<Camera>();
    }
    void TearDown() override { Screen::SetSize(1280, 720); }
};

void ExpectRect(const ViewportRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-5f);
    EXPECT_NEAR(r.y, y, 1e-5f);
    EXPECT_NEAR(r.width, w, 1e-5f);
    EXPECT_NEAR(r.height, h, 1e-5f);
}
}  // namespace

TEST_F(CameraWorld, KeeperLetterboxesToSixteenByNine) {
    struct Case {
        int w, h;
        ViewportRect want;
    };
    // With r above 1 the width is 1 / 1.25 = 0.8 and the spare 0.2 is split into two bars of 0.1.
    // Below 1 the height is r itself, so 0.25 is split into two of 0.125.
    const Case cases[] = {
        {2400, 1080, {0.1f, 0, 0.8f, 1}},    // 20:9, r = 1.25: bars left and right
        {1024, 768, {0, 0.125f, 1, 0.75f}},  // 4:3, r = 0.75: bars top and bottom
        {1920, 1080, {0, 0, 1, 1}},          // exactly 16:9
    };
    // One keeper serves all three sizes, so it has to notice a size change between frames, and the
    // last case must take the earlier bars away again.
    world.CreateObject("Keeper")->AddComponent<CameraAspectRatioKeeper>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetSize(c.w, c.h);
        world.Frame(1 / 60.0f);
        ExpectRect(cam->rect, c.want.x, c.want.y, c.want.width, c.want.height);
        EXPECT_EQ(CameraAspectRatioKeeper::Instance->ScreenSizeX, c.w);
        EXPECT_EQ(CameraAspectRatioKeeper::Instance->ScreenSizeY, c.h);
    }
}

TEST_F(CameraWorld, SecondKeeperRemovesItselfAndTheFirstSurvivesSceneLoads) {
    auto* first = world.CreateObject("Keeper")->AddComponent<CameraAspectRatioKeeper>();
    world.Frame(1 / 60.0f);
    world.CreateObject("Keeper2")->AddComponent<CameraAspectRatioKeeper>();
    world.Frame(1 / 60.0f);
    world.Frame(1 / 60.0f);
    EXPECT_EQ(CameraAspectRatioKeeper::Instance, first);
    // The lookup is dereferenced, so the object Keeper2 must still exist: a surplus keeper removes
    // its component and not the object.
    EXPECT_EQ(world.Find("Keeper2")->GetComponent<CameraAspectRatioKeeper>(), nullptr);
    EXPECT_TRUE(world.IsKeptAcrossScenes(first->gameObject()));
}

TEST_F(CameraWorld, KeeperFollowsANewMainCamera) {
    world.CreateObject("Keeper")->AddComponent<CameraAspectRatioKeeper>();
    Screen::SetSize(2400, 1080);
    world.Frame(1 / 60.0f);
    cam->gameObject()->SetActive(false);
    GameObject* o = world.CreateObject("Other Camera");
    auto* other = o->AddComponent<Camera>();
    world.Frame(1 / 60.0f);
    EXPECT_EQ(CameraAspectRatioKeeper::Instance->_camera.get(), other);
    ExpectRect(other->rect, 0.1f, 0, 0.8f, 1);
}

TEST_F(CameraWorld, ScreenToWorldRoundTripsThroughALetterboxedViewport) {
    Screen::SetSize(2400, 1080);
    cam->orthographicSize = 5;
    // The static function yields the rectangle by itself, so no keeper is needed here.
    cam->rect = CameraAspectRatioKeeper::ViewportFor(2400, 1080, {16, 9});
    // The view is 1920 x 1080 pixels starting at x 240, so 108 pixels per world unit.
    Vec3 left = cam->ScreenToWorldPoint({240, 540, 10});
    // Half the view is 5 * 16 / 9 = 8.889 units wide, which puts the left edge at 3 - 8.889 =
    // -5.889. Depth 10 from a camera at z -10 lands on z 0.
    EXPECT_NEAR(left.x, 3 - 5 * 16.0f / 9.0f, 1e-4f);
    EXPECT_NEAR(left.y, 1, 1e-4f);
    EXPECT_NEAR(left.z, 0, 1e-5f);
    Vec3 center = cam->WorldToScreenPoint({3, 1, 0});
    EXPECT_NEAR(center.x, 1200, 1e-3f);
    EXPECT_NEAR(center.y, 540, 1e-3f);
    EXPECT_NEAR(center.z, 10, 1e-5f);
    // The last point lies outside the view, 9 units right of a camera that sees 8.889, so the
    // mapping must not clamp to the viewport.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-4.5f, 3.25f, 0}, Vec3{12, -7, 0}}) {
        Vec3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
    }
    // Window points are y-down and may be fewer than pixels on a high-DPI screen.
    Screen::SetPixelsPerPoint(2);
    // 120 points times 2 are 240 pixels, and the top edge, y 0 in the window, is y 1080 in y-up
    // pixels.
    Vec2 px = Screen::FromWindowPoint(120, 0);
    EXPECT_EQ(px, Vec2(240, 1080));
    // TearDown restores the size but not this ratio, so it is put back here.
    Screen::SetPixelsPerPoint(1);
}

TEST_F(CameraWorld, MainIsTheTaggedCameraElseTheFirstEnabled) {
    GameObject* o = world.CreateObject("Earlier untagged");
    o->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // Disabling the component is enough to take the tagged camera out of the choice; its object
    // stays active.
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), o->GetComponent<Camera>());
}

TEST_F(CameraWorld, SmoothFollowEasesEachAxisTowardsTheTarget) {
    GameObject* target = world.CreateObject("Player");
    target->SetPosition(Vec3{10, 2, 0});
    auto* follow = cam->gameObject()->AddComponent<SmoothFollow>();
    follow->targetTransform = target;
    follow->offsetX = 1;
    follow->followSpeedY = 0;  // y stays
    follow->Follow(0.1f);
    // The goal is the target's x 10 plus the offset 1, at the camera's own z, so following never
    // changes the depth.
    Vec3 goal{11, 2, -10}, start{3, 1, -10};
    Vec3 want = Slerp(start, goal, 0.2f);
    EXPECT_NEAR(cam->gameObject()->position().x, want.x, 1e-4f);
    EXPECT_NEAR(cam->gameObject()->position().y, 1, 1e-4f);
    EXPECT_NEAR(cam->gameObject()->position().z, -10, 1e-6f);
    for (int i = 0; i < 600; ++i) follow->Follow(0.5f);  // factor 1: arrives
    EXPECT_NEAR(cam->gameObject()->position().x, 11, 1e-3f);
    follow->targetTransform = nullptr;
    follow->Follow(0.5f);  // no target: stays
    EXPECT_NEAR(cam->gameObject()->position().x, 11, 1e-3f);
}

TEST_F(CameraWorld, ShakeMovesThePictureBrieflyAndDecays) {
    // Shakes are static state shared between tests, hence a reset at both ends.
    CameraShake::Reset();
    ShakePreset p;
    p.strength = 4;
    p.duration = 0.5f;
    CameraShake::Shake(p);
    EXPECT_EQ(CameraShake::activeCount(), 1);
    float biggest = 0;
    for (int i = 1; i < 25; ++i)
        biggest = std::max(biggest, CameraShake::OffsetAt(i * 0.02).Length());
    EXPECT_GT(biggest, 0.02f);
    EXPECT_LE(biggest, 4 * CameraShake::kUnitsPerStrength * 1.5f);
    // 0.6 s is past the 0.5 s duration, so the offset must be exactly zero and not merely small.
    EXPECT_EQ(CameraShake::OffsetAt(0.6), Vec2());
    EXPECT_EQ(cam->gameObject()->position(), Vec3(3, 1, -10));  // the object itself never moves
    CameraShake::Reset();
}
