// The demo screen in a real window under Xvfb, driven by xdotool as a person would: a click, a
// slider drag and typed text each change what the window shows (read back from the X server).
// Every step waits for the game's answer (its --window-probe lines: the pointer arrived, the
// button held, the value moved) within a time limit, never for a fixed time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/ui/rect_transform.h"
#include "support/game_content.h"
#include "support/game_window.h"
#include "support/private_display.h"

using namespace engine;
namespace fs = std::filesystem;
using deadlanes::testing::GameWindow;
using deadlanes::testing::GameWindowOptions;
using deadlanes::testing::HaveTool;
using deadlanes::testing::Json;
using deadlanes::testing::PrivateDisplay;
using deadlanes::testing::SavePng;
using deadlanes::testing::XScreen;

namespace {

using deadlanes::testing::kContentFolder;
constexpr int kW = 1280, kH = 720;

// A UI rectangle in X coordinates (origin top-left), from one layout of the scene in this process.
struct Box {
    int x0, y0, x1, y1;
    int cx() const { return (x0 + x1) / 2; }
    int cy() const { return (y0 + y1) / 2; }
};

bool Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Box& r) {
    if (a.size() != b.size() || a.empty()) return false;
    for (int y = std::max(0, r.y0); y < std::min(kH, r.y1); ++y)
        for (int x = std::max(0, r.x0); x < std::min(kW, r.x1); ++x)
            for (int c = 0; c < 3; ++c)
                if (a[(static_cast<size_t>(y) * kW + x) * 3 + c] !=
                    b[(static_cast<size_t>(y) * kW + x) * 3 + c])
                    return true;
    return false;
}

}  // namespace

TEST(UiWindow, XdotoolClicksDragsAndTypesInARealWindow) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is not installed";

    // Where the controls are: one layout of the same scene at the window's size.
    std::map<std::string, Box> boxes;
    {
        for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
        fs::path tmp =
            fs::temp_directory_path() / ("deadlanes_uiwin_layout_" + std::to_string(getpid()));
        SetDataFolderOverride(tmp.string());
        EngineOptions o;
        o.headless = true;
        o.render = RenderBackend::None;
        o.width = kW;
        o.height = kH;
        o.contentFolder = kContentFolder;
        Input::Reset();
        World world;
        world.content().SetFolder(kContentFolder);
        InstallSystems(world, o);
        ASSERT_TRUE(world.LoadSceneNow("UiDemo"));
        for (int i = 0; i < 3; ++i) world.Frame(1 / 60.0f);
        for (const char* path :
             {"Left/Buttons/Count", "Left/Clicks", "Left/VolumeRow/Slider/HandleArea",
              "Left/VolumeRow", "Left/Name", "Left/Greeting"}) {
            GameObject* obj = world.Find("DemoCanvas")->Find(path);
            ASSERT_TRUE(obj) << path;
            ui::Rect r = obj->GetComponent<ui::RectTransform>()->screenRect();
            boxes[path] = {static_cast<int>(r.x), kH - static_cast<int>(r.yMax()),
                           static_cast<int>(r.xMax()), kH - static_cast<int>(r.y)};
        }
        fs::remove_all(tmp);
    }

    PrivateDisplay display("1280x720x24");
    ASSERT_TRUE(display.Start()) << display.error();
    fs::path data = fs::temp_directory_path() / ("deadlanes_uiwin_" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    GameWindow game(
        display,
        GameWindowOptions{data.string(), {"--scene", "UiDemo", "--seconds", "300"}, kW, kH, ""});
    ASSERT_TRUE(game.Start()) << game.error();
    auto grabber = std::make_unique<XScreen>(display.name());
    XScreen& grab = *grabber;
    ASSERT_TRUE(grab.ok()) << "could not read the screen of " << display.name();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> pictures;
    // The picture once the region differs from `from` (a slow frame under load may take a while).
    auto changed = [&](const std::vector<uint8_t>& from, const Box& region,
                       std::vector<uint8_t>& now) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            now = grab.Grab(kW, kH);
            if (Differs(from, now, region)) return true;
            game.Pump(0.1);
        }
        return false;
    };
    // The probe's report on a control, once the screen shows it.
    auto control = [&](const std::string& path) -> Json {
        const Json* c = game.Control(path);
        return c ? *c : Json();
    };

    // The window opens before the content is loaded: wait until the demo screen takes input
    // and is drawn (the green button at its place), so that no input lands in the loading
    // frames.
    ASSERT_TRUE(game.WaitFor("the demo screen", 120, [&](const Json& p) {
        return p.value("fade", 1.0) == 0 && game.Control("Left/Buttons/Count");
    })) << game.error();
    const Box count = boxes["Left/Buttons/Count"];
    bool drawn = false;
    const auto drawnBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < drawnBy) {
        auto pic = grab.Grab(kW, kH);
        if (!pic.empty()) {
            const uint8_t* c = &pic[(static_cast<size_t>(count.y0 + 6) * kW + count.cx()) * 3];
            drawn = c[1] > c[0] + 30 && c[1] > c[2];
        }
        if (!drawn) game.Pump(0.1);
    }
    ASSERT_TRUE(drawn) << "the demo screen was never drawn";
    auto before = grab.Grab(kW, kH);
    pictures.emplace_back("before", before);

    ASSERT_TRUE(game.Click("Left/Buttons/Count")) << game.error();
    std::vector<uint8_t> clicked;
    EXPECT_TRUE(changed(before, boxes["Left/Clicks"], clicked))
        << "the counter text did not change";
    pictures.emplace_back("clicked", clicked);

    // A drag at a hand's pace: each step waits until the game has seen the one before, so the
    // press, the moves and the release arrive in frames of their own however slow they come.
    const Box track = boxes["Left/VolumeRow/Slider/HandleArea"];
    const double startValue = control("Left/VolumeRow/Slider").value("value", -1.0);
    const int y = track.cy(), x0 = track.x0 + (track.x1 - track.x0) * 2 / 5;
    ASSERT_TRUE(game.PointAt(x0, y)) << game.error();
    ASSERT_TRUE(game.Do({"mousedown", "1"})) << game.error();
    ASSERT_TRUE(game.WaitFor("the button held", 30, [](const Json& p) {
        return p.value("mouseDown", false);
    })) << game.error();
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(game.PointAt(x0 + (track.x1 + 40 - x0) * step / 5, y)) << game.error();
    ASSERT_TRUE(game.Do({"mouseup", "1"})) << game.error();
    ASSERT_TRUE(game.WaitFor("the slider moved up and let go", 30, [&](const Json& p) {
        return !p.value("mouseDown", true) &&
               control("Left/VolumeRow/Slider").value("value", -1.0) > startValue + 0.1;
    })) << game.error();
    std::vector<uint8_t> dragged;
    EXPECT_TRUE(changed(clicked, boxes["Left/VolumeRow"], dragged)) << "the slider did not move";
    pictures.emplace_back("dragged", dragged);

    ASSERT_TRUE(game.Click("Left/Name")) << game.error();
    ASSERT_TRUE(game.WaitFor("the name field's focus", 30, [&](const Json&) {
        return control("Left/Name").value("focused", false);
    })) << game.error();
    ASSERT_TRUE(game.Do({"type", "--delay", "60", "Zed"})) << game.error();
    ASSERT_TRUE(game.WaitFor("the typed name", 30, [&](const Json&) {
        return control("Left/Name").value("text", "") == "Zed";
    })) << game.error();
    dragged = grab.Grab(kW, kH);
    ASSERT_TRUE(game.Key("Return")) << game.error();
    std::vector<uint8_t> typed;
    EXPECT_TRUE(changed(dragged, boxes["Left/Greeting"], typed)) << "the greeting did not change";
    pictures.emplace_back("typed", typed);
    EXPECT_TRUE(Differs(before, typed, boxes["Left/Name"])) << "the typed text did not show";

    grabber.reset();  // before the server goes: Xlib ends the process when its server vanishes
    if (HasFailure()) {
        // Keep the pictures for a look.
        for (auto& [name, rgb] : pictures) {
            fs::path file = fs::temp_directory_path() / ("deadlanes_uiwin_" + name + ".png");
            if (SavePng(rgb, kW, kH, file.string()))
                std::printf("picture kept: %s\n", file.string().c_str());
        }
        std::printf("%s\n", game.error().c_str());
    }
    game.Stop();
    display.Stop();
    fs::remove_all(data);
}
