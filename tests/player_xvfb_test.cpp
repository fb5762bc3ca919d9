// The playground in a real window on a private Xvfb display, played with real X key and mouse
// events from xdotool: walking with D, aiming and firing with the mouse, reloading with R and
// kicking with Space.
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

#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/data_folder.h"
#include "engine/render/camera.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/private_display.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::HaveTool;
using deadlanes::testing::PrivateDisplay;

const std::string kContent = std::string(DEADLANES_SOURCE_DIR) + "/content";

struct Outcome {
    bool ready = false;
    float walked = 0;       // x gained while D was held
    int shots = 0;          // cartridges spent while the button was held
    float aim = 1000;       // gun pivot's world rotation while firing
    bool reloaded = false;  // R started a reload
    bool kicked = false;    // Space played the kick
};

// Runs in the child: the game's world in a real window, driven by xdotool.
Outcome Play(const std::string& display, const std::string& dataDir) {
    Outcome r;
    SetDataFolderOverride(dataDir);
    std::vector<std::string> errors;
    Layers::Load(kContent, errors);
    Assets::LoadAll(kContent, errors);
    EngineOptions o;
    o.headless = false;
    o.render = RenderBackend::Window;
    o.width = 640;
    o.height = 360;
    o.contentFolder = kContent;
    World world;
    world.content().SetFolder(kContent);
    InstallSystems(world, o);
    if (!world.LoadSceneNow("PlaygroundGame")) return r;
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    auto xdo = [&](const std::string& args) {
        return std::system(("DISPLAY=" + display + " xdotool " + args).c_str()) == 0;
    };
    frames(20);
    Player* p = Player::Instance();
    if (!p || !p->body) return r;
    // Without a window manager the keyboard follows the pointer: keep it in the window.
    if (!xdo("search --sync --name Deadlanes mousemove --window %1 320 120")) return r;
    frames(10);
    r.ready = true;

    float x0 = p->gameObject()->position().x;
    xdo("keydown d");
    frames(40);
    xdo("keyup d");
    frames(5);
    r.walked = p->gameObject()->position().x - x0;

    // Aim a little above level, three units ahead, and hold the left button.
    Weapon* gun = p->weapon.get();
    Camera* camera = Camera::main();
    if (gun && camera) {
        Vec3 pivot = p->body->gunPivot->position();
        Vec3 s = camera->WorldToScreenPoint(Vec3(pivot.x + 3, pivot.y + 0.6f, 0));
        int wx = static_cast<int>(s.x / Screen::pixelsPerPoint());
        int wy = static_cast<int>((Screen::height() - s.y) / Screen::pixelsPerPoint());
        xdo("search --name Deadlanes mousemove --window %1 " + std::to_string(wx) + " " +
            std::to_string(wy));
        frames(5);
        int ammo = gun->ammo;
        xdo("mousedown 1");
        frames(30);
        r.aim = p->body->gunPivot->rotation();
        xdo("mouseup 1");
        frames(5);
        r.shots = ammo - gun->ammo;

        xdo("key r");
        for (int i = 0; i < 40 && !r.reloaded; ++i) {
            frames(1);
            r.reloaded = gun->onReload;
        }
        for (int i = 0; i < 400 && gun->onReload; ++i) frames(1);
    }
    xdo("key space");
    for (int i = 0; i < 40 && !r.kicked; ++i) {
        frames(1);
        Animator* a = p->body ? p->body->animator.get() : nullptr;
        r.kicked = a && a->GetCurrentStateName() == "PlayerKick";
    }
    return r;
}

TEST(PlayerUnderXvfb, RealKeysAndMouseWalkAimFireReloadAndKick) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display(141, 190, "800x600x24");
    ASSERT_TRUE(display.Start()) << "no free display for Xvfb";
    std::string dataDir =
        (std::filesystem::temp_directory_path() / ("deadlanes_xvfb_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dataDir);

    // The window lives in a child process: display libraries keep allocations to the end of a
    // process, which would count as leaks in this one.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Outcome r = Play(display.name(), dataDir);
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    Outcome r;
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    std::filesystem::remove_all(dataDir);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof r)) << "the window process failed";
    ASSERT_TRUE(r.ready) << "the playground did not come up in the window";
    EXPECT_GT(r.walked, 0.5f) << "D walked right";
    EXPECT_GT(r.shots, 3) << "the held button fired the automatic";
    EXPECT_GT(r.aim, 2) << "the gun turned up toward the pointer";
    EXPECT_LT(r.aim, 30);
    EXPECT_TRUE(r.reloaded) << "R reloaded";
    EXPECT_TRUE(r.kicked) << "Space kicked";
}

}  // namespace
