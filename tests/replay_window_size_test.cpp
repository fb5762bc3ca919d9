// The window's size does not reach the game's state: the street is seen in 16:9 in every window,
// the pointer is read through the view's grid, and so the bot plays a campaign to the same end
// in windows of every width (a replay plays in any window: it keeps the screen it was made on).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "player/camera_aspect_ratio_keeper.h"
#include "player/pointer_view.h"
#include "support/fresh_data_folder.h"
#include "support/run_command.h"

using namespace engine;
using namespace deadlanes;

namespace {

const std::pair<int, int> kScreens[] = {
    {1280, 720}, {1024, 768}, {2400, 1080}, {1366, 768}, {777, 1333}};

// A point aimed at through the screen reads back as the very same world point in every window.
TEST(PointerView, AimedPointsReadBackTheSameInEveryWindow) {
    World world;
    GameObject* o = world.CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->SetPosition(Vec3{2.4731967f, 0.16664959f, -10});
    Camera* cam = o->AddComponent<Camera>();
    cam->orthographicSize = 3.2f;
    world.CreateObject("Keeper")->AddComponent<CameraAspectRatioKeeper>();
    const Vec3 targets[] = {{8.1467857f, -0.7407723f, 0},
                            {-3.1f, 2.9f, 0},
                            {2.47f, 0.17f, 0},
                            {7.99999f, -2.0000001f, 0}};
    for (const Vec3& target : targets) {
        std::vector<Vec3> read;
        for (auto [w, h] : kScreens) {
            Screen::SetSize(w, h);
            world.Frame(1 / 60.0f);  // the keeper narrows the view to 16:9
            Vec2 screen = PointerScreenPoint(*cam, target);
            read.push_back(PointerWorldPoint(*cam, screen));
        }
        for (size_t i = 1; i < read.size(); ++i) {
            EXPECT_EQ(read[i].x, read[0].x) << kScreens[i].first << "x" << kScreens[i].second;
            EXPECT_EQ(read[i].y, read[0].y) << kScreens[i].first << "x" << kScreens[i].second;
        }
        // And close to what was aimed at: within a grid step of the view.
        EXPECT_NEAR(read[0].x, target.x, 2 * 5.7f * 2 / kPointerGrid);
        EXPECT_NEAR(read[0].y, target.y, 2 * 3.2f * 2 / kPointerGrid);
    }
    Screen::SetSize(1280, 720);
}

class WindowShapes : public deadlanes::testing::FreshDataFolder {};

// Seed 2 ended its twelfth day after a different number of frames at each of these sizes while
// the street was seen wider or narrower with the window's shape and the aim went through each
// screen's pixels. (A window taller than 16:9 still plays otherwise: the controls of its screen,
// laid out on the whole screen, cover other parts of the street there.)
TEST_F(WindowShapes, ABotCampaignEndsTheSameInWindowsOfEveryWidth) {
    nlohmann::json first;
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {1366, 768}, {2400, 1080}}) {
        const std::string folder = dir_ + "/" + std::to_string(w) + "x" + std::to_string(h);
        std::filesystem::create_directories(folder);
        auto run = deadlanes::testing::RunCommand(
            std::string(DEADLANES_BINARY) +
            " --headless --autoplay --days 12 --seed 2 --data-dir '" + folder + "' --summary '" +
            folder + "/s.json' --width " + std::to_string(w) + " --height " + std::to_string(h) +
            " 2>&1");
        ASSERT_EQ(run.code, 0) << run.output;
        std::ifstream in(folder + "/s.json");
        nlohmann::json s = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(s.is_object());
        for (const char* key : {"wallSeconds", "frameTimes", "p99FrameMs"}) s.erase(key);
        if (first.is_null())
            first = s;
        else
            EXPECT_EQ(s, first) << w << "x" << h;
    }
}

}  // namespace
