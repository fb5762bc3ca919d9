// The playground's settings in a real window on a private Xvfb display, with real X events only
// (xdotool): Escape opens the panel, a slider is dragged, a weapon is chosen in the chooser, the
// waves are restarted (which closes the panel), and the next wave comes with the new number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/game_window.h"
#include "support/private_display.h"

namespace fs = std::filesystem;
using deadlanes::testing::GameWindow;
using deadlanes::testing::GameWindowOptions;
using deadlanes::testing::HaveTool;
using deadlanes::testing::Json;
using deadlanes::testing::PrivateDisplay;

namespace {

class PlaygroundWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        data_ =
            fs::temp_directory_path() / ("deadlanes_playground_window_" + std::to_string(getpid()));
        fs::remove_all(data_);
        fs::create_directories(data_);
        const char* shots = std::getenv("DEADLANES_WINDOW_SHOTS");
        shots_ = shots && *shots ? shots : "";
        if (!shots_.empty()) fs::create_directories(shots_);
        ASSERT_TRUE(display_.Start()) << display_.error();
    }
    void TearDown() override {
        game_.reset();
        display_.Stop();
        std::error_code ec;
        fs::remove_all(data_, ec);
    }
    GameWindow& StartGame() {
        game_ = std::make_unique<GameWindow>(
            display_,
            GameWindowOptions{data_.string(), {"--scene", "PlaygroundGame"}, 1280, 720, shots_});
        return *game_;
    }
    static double ValueOf(const GameWindow& game, const std::string& control) {
        const Json* c = game.Control(control);
        return c ? c->value("value", -1.0) : -1.0;
    }

    PrivateDisplay display_;
    fs::path data_;
    std::string shots_;
    std::unique_ptr<GameWindow> game_;
};

}  // namespace

TEST_F(PlaygroundWindow, EscapeADraggedSliderAChosenWeaponAndTheNextWave) {
    GameWindow& game = StartGame();
    ASSERT_TRUE(game.Start()) << game.error();
    ASSERT_TRUE(game.WaitFor("the playground", 120, [](const Json& p) {
        return p.value("scene", "") == "PlaygroundGame" && p.contains("game") &&
               p.value("fade", 1.0) == 0;
    })) << game.error();

    ASSERT_TRUE(game.Key("Escape")) << game.error();
    ASSERT_TRUE(game.WaitFor("the settings panel", 30, [&](const Json& p) {
        return p["game"].value("paused", false) && game.Control("TotalZombieSlider") != nullptr;
    })) << game.error();
    game.Shot("01_settings");

    // Zombies per wave: the knob dragged far to the right.
    const double before = ValueOf(game, "TotalZombieSlider");
    const Json at = (*game.Control("TotalZombieSlider"))["at"];
    const double x = at[0], y = at[1];
    ASSERT_TRUE(game.PointAt(x, y)) << game.error();
    ASSERT_TRUE(game.Do({"mousedown", "1"})) << game.error();
    for (int step = 1; step <= 6; ++step)
        ASSERT_TRUE(game.PointAt(x + 20.0 * step, y)) << game.error();
    ASSERT_TRUE(game.Do({"mouseup", "1"})) << game.error();
    ASSERT_TRUE(game.WaitFor("more zombies per wave, the button up", 30, [&](const Json& p) {
        return ValueOf(game, "TotalZombieSlider") > before + 15 && !p.value("mouseDown", true);
    })) << game.error();
    const double perWave = ValueOf(game, "TotalZombieSlider");
    // The knob stays where it was let go when the pointer moves on.
    ASSERT_TRUE(game.PointAt(x - 200, y + 60)) << game.error();
    ASSERT_TRUE(game.Pump(0.3)) << game.error();
    EXPECT_EQ(ValueOf(game, "TotalZombieSlider"), perWave);
    std::printf("zombies per wave dragged from %.0f to %.0f\n", before, perWave);

    // The primary weapon: the slot opens the chooser, a tile takes the revolver.
    ASSERT_TRUE(game.Click("Box/PrimarySlot")) << game.error();
    ASSERT_TRUE(game.Click("Content/M686/Button")) << game.error();
    ASSERT_TRUE(game.WaitFor("the revolver in hand", 30, [](const Json& p) {
        const Json& w = p["game"]["weapon"];
        return w.is_object() && w.value("capacity", 0) == 6;
    })) << game.error();
    game.Shot("02_revolver");

    // Restart waves: the wave under way (nobody fights it here) counts as cleared, the panel
    // closes, and the next wave comes after the rest.
    ASSERT_TRUE(game.Click("Box/RefreshWave")) << game.error();
    ASSERT_TRUE(game.WaitFor("the game going on", 30, [](const Json& p) {
        return !p["game"].value("paused", true);
    })) << game.error();
    // The next wave brings the new number, many more than the 3 of a fresh playground.
    ASSERT_TRUE(game.WaitFor("a wave of the new size", 60, [&](const Json& p) {
        return p["game"].value("wave", 0) >= 1 && p["game"].value("zombies", 0) > 10;
    })) << game.error();
    game.Shot("03_wave");
    std::printf("zombies per wave set to %.0f by a drag; %d on the street in wave %d\n", perWave,
                game.probe()["game"].value("zombies", 0), game.probe()["game"].value("wave", 0));
}
