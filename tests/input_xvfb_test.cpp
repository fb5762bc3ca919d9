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

using namespace engine;

namespace {

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts Xvfb on the first free display number; the server is ended by its process id.
class PrivateDisplay {
  public:
    bool Start() {
        for (int n = 91; n < 140; ++n) {
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
            pid_ = fork();
            if (pid_ == 0) {
                std::string display = ":" + std::to_string(n);
                freopen("/dev/null", "w", stdout);
                freopen("/dev/null", "w", stderr);
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x480x24", "-nolisten",
                       "tcp", (char*)nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100; ++i) {  // up to 5 s for the socket
                if (std::filesystem::exists(socket)) {
                    name_ = ":" + std::to_string(n);
                    return true;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // lost a race for the number
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            Stop();
        }
        return false;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~PrivateDisplay() { Stop(); }
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
};

TEST(InputUnderXvfb, KeyPressAndClickReachTheGame) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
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
