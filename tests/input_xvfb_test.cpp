// Real X events reach the game: a private Xvfb display, the game's window (render system) and
// the input system pumping SDL, with xdotool pressing a key and clicking into the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/render/render_system.h"
#include "support/private_display.h"

using namespace engine;

namespace {

using deadlanes::testing::HaveTool;
using deadlanes::testing::PrivateDisplay;

TEST(InputUnderXvfb, KeyPressAndClickReachTheGame) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display(91, 140, "640x480x24");
    ASSERT_TRUE(display.Start()) << "no free display for Xvfb";
    const char* oldDisplay = std::getenv("DISPLAY");
    std::string saved = oldDisplay ? oldDisplay : "";
    setenv("DISPLAY", display.name().c_str(), 1);

    // The window lives in a child process: display libraries keep allocations to the end of a
    // process, which would count as leaks in this one.
    struct Result {
        bool sawSpace = false, sawClick = false;
        float x = 0, y = 0;
    } result;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        Result r;
        {
            World world;
            world.AddSystem<InputSystem>(true);
            world.AdoptSystem(
                std::make_unique<RenderSystem>(world, RenderBackend::Window, 320, 240));
            auto frames = [&](int n) {
                for (int i = 0; i < n; ++i) {
                    world.Frame(1.0f / 60);
                    if (Input::GetKeyDown(Key::Space)) r.sawSpace = true;
                    if (Input::GetMouseButtonDown(0) && !r.sawClick) {
                        r.sawClick = true;
                        r.x = Input::mousePosition().x;
                        r.y = Input::mousePosition().y;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            };
            frames(10);  // the window maps
            std::string prefix = "DISPLAY=" + display.name() + " xdotool ";
            // Without a window manager the keyboard follows the pointer: move it into the window.
            if (std::system((prefix + "search --sync --name Deadlanes mousemove --window %1 100 80")
                                .c_str()) == 0) {
                frames(5);
                if (std::system((prefix + "key space").c_str()) == 0)
                    for (int i = 0; i < 40 && !r.sawSpace; ++i) frames(5);
                if (std::system((prefix + "click 1").c_str()) == 0)
                    for (int i = 0; i < 40 && !r.sawClick; ++i) frames(5);
            }
        }
        ssize_t written = write(pipeFds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(pipeFds[1]);
    ssize_t got = read(pipeFds[0], &result, sizeof result);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof result)) << "the window process failed";
    const bool sawSpace = result.sawSpace, sawClick = result.sawClick;
    const Vec2 clickAt(result.x, result.y);

    EXPECT_TRUE(sawSpace) << "the space key went down in the game";
    ASSERT_TRUE(sawClick) << "the left button went down in the game";
    // Window point (100, 80) from the top-left is screen pixel (100, 240 - 80) from the
    // bottom-left.
    EXPECT_NEAR(clickAt.x, 100, 1.5f);
    EXPECT_NEAR(clickAt.y, 160, 1.5f);
}

}  // namespace
