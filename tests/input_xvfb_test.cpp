// Real X events reach the game: a private Xvfb display, the game's window (render system) and
// the input system pumping SDL, with xdotool pressing a key and clicking into the window. Each
// step waits for the game to have seen the one before (the window mapped, the pointer arrived),
// within a time limit, so a slow machine takes longer but does not fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "support/private_display.h"
#include "support/x_tools.h"

using namespace engine;

namespace {

using deadlanes::testing::HaveTool;
using deadlanes::testing::Note;
using deadlanes::testing::PrivateDisplay;
using deadlanes::testing::RunInChild;
using deadlanes::testing::RunTool;

struct Result {
    bool sawSpace = false, sawClick = false;
    float x = 0, y = 0;
    char failure[200] = "";
};

// Runs in the child: the window, driven by xdotool.
Result Drive(const std::string& display) {
    Result r;
    World world;
    world.AddSystem<InputSystem>(true);
    world.AdoptSystem(std::make_unique<RenderSystem>(world, RenderBackend::Window, 320, 240));
    auto frame = [&] {
        world.Frame(1.0f / 60);
        if (Input::GetKeyDown(Key::Space)) r.sawSpace = true;
        if (Input::GetMouseButtonDown(0) && !r.sawClick) {
            r.sawClick = true;
            r.x = Input::mousePosition().x;
            r.y = Input::mousePosition().y;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // Frames until `ok`, for at most `seconds`.
    auto until = [&](double seconds, auto ok) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!ok()) {
            if (std::chrono::steady_clock::now() > end) return false;
            frame();
        }
        return true;
    };
    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        return RunTool(args, display, 10);
    };
    std::string window;
    if (!until(60, [&] {
            auto found = xdo({"search", "--onlyvisible", "--name", "Deadlanes"});
            if (found.code == 0) window = found.output.substr(0, found.output.find('\n'));
            return !window.empty();
        })) {
        Note(r.failure, "the window was not mapped within 60 s");
        return r;
    }
    // Without a window manager the keyboard follows the pointer: move it into the window, and
    // wait until the game has seen it there. Window point (100, 80) from the top-left is screen
    // pixel (100, 240 - 80) from the bottom-left.
    if (xdo({"mousemove", "--window", window, "100", "80"}).code != 0 || !until(30, [] {
            return std::fabs(Input::mousePosition().x - 100) < 1.5f &&
                   std::fabs(Input::mousePosition().y - 160) < 1.5f;
        })) {
        Note(r.failure, "the pointer moved into the window did not reach the game within 30 s");
        return r;
    }
    xdo({"windowfocus", "--sync", window});
    if (xdo({"key", "space"}).code == 0) until(30, [&] { return r.sawSpace; });
    if (xdo({"click", "1"}).code == 0) until(30, [&] { return r.sawClick; });
    return r;
}

TEST(InputUnderXvfb, KeyPressAndClickReachTheGame) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display("640x480x24");
    ASSERT_TRUE(display.Start()) << display.error();
    const std::string name = display.name();
    Result r;
    std::string why;
    ASSERT_TRUE(RunInChild(
        [&] {
            setenv("DISPLAY", name.c_str(), 1);
            return Drive(name);
        },
        240, r, why))
        << why;
    ASSERT_STREQ(r.failure, "");
    EXPECT_TRUE(r.sawSpace) << "the space key went down in the game";
    ASSERT_TRUE(r.sawClick) << "the left button went down in the game";
    EXPECT_NEAR(r.x, 100, 1.5f);
    EXPECT_NEAR(r.y, 160, 1.5f);
}

}  // namespace
