// A day in a real window on a private Xvfb display: the frames take the time they take, the bot
// plays and real X events reach the window as well; its replay plays back to the same state hash
// after every frame headless, and again in a window at x8 (the 8 key, a real key press).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "engine/platform/file_io.h"
#include "replay/replay_file.h"
#include "support/private_display.h"
#include "support/run_command.h"
#include "support/x_tools.h"

namespace fs = std::filesystem;
using deadlanes::testing::HaveTool;
using deadlanes::testing::PrivateDisplay;
using deadlanes::testing::RunTool;
using deadlanes::testing::TestProcess;

namespace {

std::vector<std::string> WindowSettings(const std::string& display) {
    std::vector<std::string> s = {"DISPLAY=" + display, "DEADLANES_REPLAY_HASH_EVERY=1"};
    // The display libraries keep blocks for the process's life (see game_window.h).
    const char* asan = std::getenv("ASAN_OPTIONS");
    s.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                "detect_leaks=0");
    return s;
}

// Runs the game in its window to its end, moving the real pointer over it now and then and
// pressing `key` once it has shown; its output and exit code.
struct WindowRun {
    int code = -1;
    std::string output;
};
WindowRun RunInWindow(const PrivateDisplay& display, const std::vector<std::string>& args,
                      const std::string& key, double seconds) {
    TestProcess game;
    WindowRun run;
    std::vector<std::string> argv = {DEADLANES_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!game.Start(argv, WindowSettings(display.name()), TestProcess::Output::Pipe)) return run;
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool pressed = false;
    int moves = 0;
    while (game.Running() && since() < seconds) {
        for (const std::string& line : game.ReadLines(0.25)) run.output += line + "\n";
        if (since() < 2) continue;  // the window opens
        if (!key.empty() && !pressed)
            pressed = RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name",
                               "Deadlanes", "windowfocus", "--sync", "key", key},
                              display.name(), 10)
                          .code == 0;
        // Real pointer motion: the window's own events among the bot's.
        RunTool({"xdotool", "mousemove", std::to_string(200 + (moves * 37) % 600),
                 std::to_string(150 + (moves * 53) % 300)},
                display.name(), 5);
        ++moves;
    }
    for (const std::string& line : game.ReadLines(0)) run.output += line + "\n";
    if (game.Running()) {
        run.output += "(still running after " + std::to_string(seconds) + " s: ended)\n";
        game.End(3);
        return run;
    }
    run.code = game.exitCode();
    return run;
}

TEST(ReplayWindow, ADayInARealWindowPlaysBackHeadlessAndInAWindow) {
    if (!HaveTool("Xvfb") || !HaveTool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display("1280x720x24");
    ASSERT_TRUE(display.Start()) << display.error();
    const fs::path dir =
        fs::temp_directory_path() / ("deadlanes-replay-window-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // The first seconds of day 1 by default; the whole day from the menu on when asked for
    // (DEADLANES_WINDOW_RUN=replay, as scripts/window_run.sh asks for its longer runs).
    const char* want = std::getenv("DEADLANES_WINDOW_RUN");
    std::vector<std::string> args = {"--autoplay", "--seed", "4",        "--data-dir", dir.string(),
                                     "--width",    "1024",   "--height", "576"};
    if (want && std::string(want) == "replay")
        args.insert(args.end(), {"--days", "1"});
    else
        args.insert(args.end(), {"--scene", "CampaignGame", "--seconds", "15"});
    WindowRun made = RunInWindow(display, args, "", 240);
    ASSERT_EQ(made.code, 0) << made.output;
    std::vector<fs::path> kept;
    for (auto& e : fs::directory_iterator(dir / "replays")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    auto bytes = engine::ReadTextFile(kept[0].string());
    ASSERT_TRUE(bytes);
    std::string error;
    std::optional<deadlanes::Replay> r = deadlanes::ReadReplay(*bytes, &error);
    ASSERT_TRUE(r) << error;
    // A window's frames each keep their own time step.
    EXPECT_EQ(r->header.step, 0.0f);
    std::set<float> steps;
    for (const auto& f : r->frames) steps.insert(f.dt);
    EXPECT_GT(steps.size(), 10u);
    bool windowEvents = false;
    for (const auto& f : r->frames)
        for (const auto& e : f.events)
            windowEvents = windowEvents || e.type == engine::InputEvent::Type::MouseMove;
    EXPECT_TRUE(windowEvents);
    const size_t frames = r->frames.size();
    const std::string agree = "replay played: " + std::to_string(frames) + " of " +
                              std::to_string(frames) + " frames, " + std::to_string(frames) +
                              " state hashes agree";

    auto headless = deadlanes::testing::RunCommand(std::string(DEADLANES_BINARY) + " --replay '" +
                                                   kept[0].string() + "' --headless 2>&1");
    EXPECT_EQ(headless.code, 0) << headless.output;
    EXPECT_NE(headless.output.find(agree), std::string::npos) << headless.output;

    // In a window of another size, at x8.
    WindowRun shown = RunInWindow(
        display, {"--replay", kept[0].string(), "--width", "800", "--height", "600"}, "8", 240);
    EXPECT_EQ(shown.code, 0) << shown.output;
    EXPECT_NE(shown.output.find(agree), std::string::npos) << shown.output;
    fs::remove_all(dir);
}

}  // namespace
