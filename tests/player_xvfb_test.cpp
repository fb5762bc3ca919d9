// The playground in a real window on a private Xvfb display, played with real X key and mouse
// events from xdotool: walking with D, aiming and firing with the mouse, reloading with R and
// kicking with Space. Each action lasts until the game shows it, within a time limit.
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
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/render/camera.h"
#include "player/player.h"
#include "player/player_body.h"
#include "support/game_content.h"
#include "support/private_display.h"
#include "support/x_tools.h"
#include "weapons/weapon.h"

using namespace engine;
using namespace deadlanes;

namespace {

using deadlanes::testing::HaveTool;
using deadlanes::testing::Note;
using deadlanes::testing::PrivateDisplay;
using deadlanes::testing::RunInChild;
using deadlanes::testing::RunTool;

using deadlanes::testing::kContentFolder;

struct Outcome {
    bool ready = false;
    float walked = 0;          // x gained while D was held
    int shots = 0;             // cartridges spent while the button was held
    float aim = 1000;          // gun pivot's world rotation while firing
    bool reloaded = false;     // R started a reload
    float reloadSeconds = -1;  // wall time the reload took to its end
    bool kicked = false;       // Space played the kick
    char failure[200] = "";
};

// Runs in the child: the game's world in a real window, driven by xdotool. Each action is held
// until the game shows its effect (or a time limit passes), however slow the frames come.
Outcome Play(const std::string& display, const std::string& dataDir) {
    Outcome r;
    SetDataFolderOverride(dataDir);
    std::vector<std::string> errors = deadlanes::testing::LoadGameAssets();
    deadlanes::testing::LoadGameLayers(errors);
    EngineOptions o;
    o.headless = false;
    o.render = RenderBackend::Window;
    o.width = 640;
    o.height = 360;
    o.contentFolder = kContentFolder;
    World world;
    world.content().SetFolder(kContentFolder);
    InstallSystems(world, o);
    if (!world.LoadSceneNow("PlaygroundGame")) {
        Note(r.failure, "the playground scene did not load");
        return r;
    }
    auto frame = [&] {
        world.Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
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
        return RunTool(args, display, 10).code == 0;
    };
    // The window mapped and the player on the street.
    std::string window;
    Player* p = nullptr;
    until(60, [&] {
        if (window.empty()) {
            auto found =
                RunTool({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "Deadlanes"},
                        display, 10);
            if (found.code == 0) window = found.output.substr(0, found.output.find('\n'));
        }
        p = Player::Instance();
        return !window.empty() && p && p->body;
    });
    if (window.empty() || !p || !p->body) {
        Note(r.failure, window.empty() ? "the window was not mapped within 60 s"
                                       : "the playground has no player");
        return r;
    }
    // Moves the pointer to a window point and waits until the game has seen it there.
    auto pointAt = [&](int wx, int wy) {
        const engine::Vec2 want =
            Screen::FromWindowPoint(static_cast<float>(wx), static_cast<float>(wy));
        return xdo({"mousemove", "--window", window, std::to_string(wx), std::to_string(wy)}) &&
               until(30, [&] {
                   return std::fabs(Input::mousePosition().x - want.x) < 1.5f &&
                          std::fabs(Input::mousePosition().y - want.y) < 1.5f;
               });
    };
    // Without a window manager the keyboard follows the pointer: keep it in the window.
    if (!pointAt(320, 120)) {
        Note(r.failure, "the pointer moved into the window did not reach the game within 30 s");
        return r;
    }
    xdo({"windowfocus", "--sync", window});
    r.ready = true;

    const float x0 = p->gameObject()->position().x;
    xdo({"keydown", "d"});
    until(30, [&] { return p->gameObject()->position().x - x0 > 0.8f; });
    xdo({"keyup", "d"});
    r.walked = p->gameObject()->position().x - x0;

    // Aim a little above level, three units ahead, and hold the left button.
    Weapon* gun = p->weapon.get();
    Camera* camera = Camera::main();
    if (gun && camera) {
        until(10, [&] { return !Input::GetKey(Key::D); });
        Vec3 pivot = p->body->gunPivot->position();
        Vec3 s = camera->WorldToScreenPoint(Vec3(pivot.x + 3, pivot.y + 0.6f, 0));
        int wx = static_cast<int>(s.x / Screen::pixelsPerPoint());
        int wy = static_cast<int>((Screen::height() - s.y) / Screen::pixelsPerPoint());
        pointAt(wx, wy);
        const int ammo = gun->ammo;
        xdo({"mousedown", "1"});
        until(30, [&] { return ammo - gun->ammo > 3; });
        r.aim = p->body->gunPivot->rotation();
        xdo({"mouseup", "1"});
        r.shots = ammo - gun->ammo;
        until(10, [] { return !Input::GetMouseButton(0); });

        xdo({"key", "r"});
        r.reloaded = until(30, [&] { return gun->onReload; });
        const auto reloadStart = std::chrono::steady_clock::now();
        if (until(60, [&] { return !gun->onReload; }))
            r.reloadSeconds =
                std::chrono::duration<float>(std::chrono::steady_clock::now() - reloadStart)
                    .count();
    }
    xdo({"key", "space"});
    r.kicked = until(30, [&] {
        Animator* a = p->body ? p->body->animator.get() : nullptr;
        return a && a->GetCurrentStateName() == "PlayerKick";
    });
    return r;
}

TEST(PlayerUnderXvfb, RealKeysAndMouseWalkAimFireReloadAndKick) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display("800x600x24");
    ASSERT_TRUE(display.Start()) << display.error();
    const std::string name = display.name();
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("deadlanes_xvfb_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dataDir);
    Outcome r;
    std::string why;
    const bool answered = RunInChild(
        [&] {
            setenv("DISPLAY", name.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            return Play(name, dataDir);
        },
        300, r, why);
    std::filesystem::remove_all(dataDir);
    ASSERT_TRUE(answered) << why;
    ASSERT_TRUE(r.ready) << "the playground did not come up in the window: " << r.failure;
    EXPECT_GT(r.walked, 0.5f) << "D walked right";
    EXPECT_GT(r.shots, 3) << "the held button fired the automatic";
    EXPECT_GT(r.aim, 2) << "the gun turned up toward the pointer";
    EXPECT_LT(r.aim, 30);
    EXPECT_TRUE(r.reloaded) << "R reloaded";
    EXPECT_GT(r.reloadSeconds, 0) << "the reload came to its end";
    std::printf("reload %.2f s\n", r.reloadSeconds);
    EXPECT_TRUE(r.kicked) << "Space kicked";
}

}  // namespace
