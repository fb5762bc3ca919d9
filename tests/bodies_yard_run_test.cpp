// The zombie yard run as a user runs it: --screenshots writes a numbered picture every N frames,
// and its flag mistakes are one clear line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

using RunResult = deadlanes::testing::CommandRun;

// Starts the game through the shell with standard error joined to its output, then checks the exit
// code, the text and the pictures on disk. One good run shows which frames are written, and a
// table of bad flag sets must each fail with a message naming the expected flag.
RunResult Game(const std::string& args) {
    std::string cmd = std::string(DEADLANES_BINARY) + " " + args + " 2>&1";
    return deadlanes::testing::RunCommand(cmd);
}

}  // namespace

TEST(ZombieYardRun, ScreenshotsAreWrittenEveryNFramesAndBadFlagsAreRefused) {
    // The process id keeps test runs going on at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("deadlanes-yard-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path data = dir / "data";
    RunResult ok = Game(
        "--headless --scene ZombieYard --seed 3 --frames 40 --width 320 --height 180 "
        "--data-dir " +
        data.string() + " --screenshots " + (dir / "shots").string() + " --every 15");
    EXPECT_EQ(ok.code, 0) << ok.output;
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame_000015.png"));
    EXPECT_TRUE(fs::exists(dir / "shots" / "frame_000030.png"));
    // Forty frames with a picture every 15 give frames 15 and 30; 45 lies past the end.
    EXPECT_FALSE(fs::exists(dir / "shots" / "frame_000045.png"));
    struct Case {
        const char* args;
        // For a flag given alone, this is its missing partner; for a zero interval, it is the flag
        // itself.
        const char* says;
    } cases[] = {{"--headless --frames 1 --screenshots /tmp/x", "--every"},
                 {"--headless --frames 1 --every 5", "--screenshots"},
                 {"--headless --frames 1 --screenshots /tmp/x --every 0", "--every"}};
    for (const Case& c : cases) {
        RunResult bad = Game(std::string(c.args) + " --data-dir " + data.string());
        EXPECT_NE(bad.code, 0) << c.args;
        EXPECT_NE(bad.output.find(c.says), std::string::npos) << c.args << ": " << bad.output;
    }
    fs::remove_all(dir);
}
