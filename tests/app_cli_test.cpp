// The deadlanes program's flags and content checks, run as a user would run them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {
using Result = deadlanes::testing::CommandRun;

// Starts the built program through the shell and judges it by its exit code and printed text.
// RunGame joins the environment part, the program and its flags into one command and folds stderr
// into the output, so errors and normal prints are searched together. The environment part stands
// before the program, which lets it be a variable assignment or a wrapping command such as
// timeout. Tests that need files make a TempDir, fill it with Write and pass its path to the
// program; the folder must outlive the runs that use it.
Result RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " DEADLANES_BINARY " " + args + " 2>&1";
    return deadlanes::testing::RunCommand(cmd);
}

struct TempDir {
    fs::path path;
    // The process id keeps test programs running side by side apart. rand() is not seeded here, so
    // on its own it would give each of them the same names; it only separates folders within one
    // process.
    TempDir() {
        path = fs::temp_directory_path() /
               ("deadlanes-cli-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    void Write(const std::string& rel, const std::string& text) const {
        fs::create_directories((path / rel).parent_path());
        // The stream is a temporary, so the file is closed and flushed at the end of this
        // statement, before a later run reads it.
        std::ofstream(path / rel) << text;
    }
};
}  // namespace

TEST(AppCli, BadFlagsGiveOneLineAndExitNonZero) {
    struct Case {
        const char* args;
        const char* expected;
    };
    // Values sit just outside what a flag takes, or have the wrong form: 65 is one over the limit
    // of 64 threads, and the twenty nines exceed even an unsigned 64-bit number, so the parser
    // must notice the overflow and not wrap around.
    for (Case c :
         {Case{"--frames -3", "--frames: expected a whole number of 0 or more, got '-3'"},
          Case{"--frames 1.5", "--frames: expected a whole number of 0 or more, got '1.5'"},
          Case{"--frames 99999999999999999999",
               "--frames: expected a whole number of 0 or more, got '99999999999999999999'"},
          Case{"--seconds 2x", "--seconds: expected a number of 0 or more, got '2x'"},
          Case{"--seconds nan", "--seconds: expected a number of 0 or more, got 'nan'"},
          Case{"--width 10", "--width: expected a whole number from 64 to 8192, got '10'"},
          Case{"--every 0 --screenshots x",
               "--every: expected a whole number of 1 or more, got '0'"},
          Case{"--bogus", "--bogus: not an option of deadlanes (see --help)"},
          Case{"--scene", "--scene: expected a value, got nothing"},
          Case{"--seed x1", "--seed: expected a whole number of 0 or more, got 'x1'"},
          Case{"--physics-threads 65",
               "--physics-threads: expected a whole number from 0 to 64, got '65'"},
          Case{"--headless --screenshot out.bmp", "needs a .png"},
          Case{"--headless --scene NoSuchScene --frames 1", "no scene 'NoSuchScene'"}}) {
        Result r = RunGame(c.args);
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.output.find(c.expected), std::string::npos)
            << c.args << " printed: " << r.output;
        // The C++ runtime commonly prints this word when an exception goes uncaught, and such an
        // exit is non-zero too, so the code alone would not tell a crash from a refusal.
        EXPECT_EQ(r.output.find("terminate"), std::string::npos) << "no crash for " << c.args;
    }
    EXPECT_EQ(RunGame("--version").code, 0);
    EXPECT_NE(RunGame("--help").output.find("--check-content"), std::string::npos);
}

// Each file below carries a different fault, and all four messages must come from the same run, so
// the check has to carry on after a file that does not even parse.
TEST(AppCli, CheckContentReportsEveryProblemInOneRun) {
    TempDir dir;
    dir.Write("settings.json", "{}");
    // Only Default is named here, which is what makes the scene's layer Nowhere unknown.
    dir.Write("layers.json", R"({ "names": { "0": "Default" } })");
    dir.Write("Items/Broken.json", R"({ "name": "Broken", )");
    dir.Write("Items/Unknown.json", R"({ "components": [ { "type": "NoSuchComponent" } ] })");
    dir.Write("Zombies/Lost.json",
              R"({ "children": [ { "name": "A", "extends": "Zombies/Missing" } ] })");
    dir.Write("Scenes/Main.json", R"({ "objects": [ { "name": "Street", "layer": "Nowhere" } ] })");
    Result r = RunGame("--check-content", "DEADLANES_CONTENT_DIR=" + dir.path.string());
    EXPECT_EQ(r.code, 1);
    for (const char* expected : {"Items/Broken.json:1:", "unknown component type 'NoSuchComponent'",
                                 "no template 'Zombies/Missing'", "Main.json: /objects/0/layer"})
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << " missing from:\n"
                                                              << r.output;
}

TEST(AppCli, BadSettingsFileIsReportedWithItsPosition) {
    TempDir dir;
    // The stray word is on the third line, after the brace and the width, hence the 3 in the
    // expected position.
    dir.Write("bad.json", "{\n  \"windowWidth\": 1280,\n  oops\n}\n");
    Result r = RunGame("--headless --frames 1 --config " + (dir.path / "bad.json").string());
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.output.find("bad.json:3:"), std::string::npos) << r.output;
}

TEST(AppCli, HeadlessRunsAreReproducible) {
    TempDir data;
    std::string args =
        "--headless --frames 120 --seed 9 --print-state-hash --data-dir " + data.path.string();
    // The two runs come one after the other on the same data folder, so whatever the first leaves
    // there must not change the second's hash.
    Result a = RunGame(args), b = RunGame(args);
    ASSERT_EQ(a.code, 0) << a.output;
    // Cuts out the label and the 17 characters after it, so the rest of the output may differ
    // between runs. Without a label it returns an empty string; the checks for emptiness matter
    // because two missing hashes would compare equal.
    auto hash = [](const std::string& out) {
        auto at = out.find("state hash ");
        return at == std::string::npos ? std::string() : out.substr(at, 28);
    };
    EXPECT_FALSE(hash(a.output).empty());
    EXPECT_EQ(hash(a.output), hash(b.output));
    // The playground's fights and falling corpses play the same on the physics threads as on
    // the main thread alone.
    TempDir aloneData, helpedData;
    const std::string fight =
        "--headless --scene PlaygroundGame --autoplay --seconds 12 --seed 9 --print-state-hash ";
    // The two runs have a data folder each, so the thread count is the only setting meant to
    // differ between them.
    Result alone = RunGame(fight + "--physics-threads 0 --data-dir " + aloneData.path.string());
    Result helped = RunGame(fight + "--physics-threads 3 --data-dir " + helpedData.path.string());
    ASSERT_EQ(alone.code, 0) << alone.output;
    EXPECT_FALSE(hash(alone.output).empty());
    EXPECT_EQ(hash(alone.output), hash(helped.output));
    // So does a bot's campaign day, whose hash folds in every frame (its last frame is a screen
    // between days, alike whatever was played): another seed plays another day.
    auto day = [&](int seed, int threads) {
        // A new folder for each call keeps one day's saved progress out of the next. The check is
        // an EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
        TempDir folder;
        Result r = RunGame("--headless --autoplay --days 1 --no-replay --print-state-hash --seed " +
                           std::to_string(seed) + " --physics-threads " + std::to_string(threads) +
                           " --data-dir " + folder.path.string());
        EXPECT_EQ(r.code, 0) << r.output;
        return hash(r.output);
    };
    const std::string day2 = day(2, 0);
    EXPECT_FALSE(day2.empty());
    EXPECT_EQ(day2, day(2, 3));
    // Guards the comparison above: a hash that ignored what was played would match for any thread
    // count, but it would match here as well.
    EXPECT_NE(day2, day(6, 0));
}

TEST(AppCli, SaveCommandReadsTheSettingsAsTheGameDoes) {
    TempDir dir;
    const std::string data = (dir.path / "data").string();
    const std::string key = (dir.path / "key.json").string();
    dir.Write("key.json", R"({ "encryptionKey": "another passphrase" })");
    dir.Write("player.json", R"({ "gold": 5 })");
    const std::string player = (dir.path / "player.json").string();

    // --data-dir and --config before or after "save", and the override key is the one used.
    Result r = RunGame("--data-dir " + data + " save import Player " + player + " --config " + key);
    // Later steps read the save that this import writes, so the test stops if it fails.
    ASSERT_EQ(r.code, 0) << r.output;
    r = RunGame("save show Player --config " + key + " --data-dir " + data);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("\"gold\": 5"), std::string::npos) << r.output;
    // Same data folder but no --config, so the passphrase used for the import is not given, and
    // the save must be refused, not shown as garbage.
    r = RunGame("--data-dir " + data + " save show Player");
    EXPECT_EQ(r.code, 1) << "the built-in key cannot read it: " << r.output;
    EXPECT_NE(r.output.find("cannot be deciphered"), std::string::npos) << r.output;

    // A broken settings file in the data folder stops the command with the game's message.
    dir.Write("data/settings.json", R"({ "encryptionKey": 5 })");
    r = RunGame("--data-dir " + data + " save path");
    EXPECT_EQ(r.code, 2);
    // The whole output is compared, so nothing else may be printed. Column 20 is the 5 itself: the
    // quoted key fills columns 3 to 17, then come the colon and a space. The exit code is 2 here,
    // against 1 for the save that could not be read.
    EXPECT_EQ(r.output,
              data + "/settings.json:1:20: key 'encryptionKey': expected a string, got 5\n");
}

// Mistakes that a run used to ignore or to meet only at the end: each stops at once, with one
// line that says what is wrong and what to do, and a non-zero exit. The runs are bounded, so a
// run that would go on for ever fails here instead of hanging the suite.
TEST(AppCli, EmptyValuesABadDataFolderAndNoDisplayStopAtOnceWithOneLine) {
    TempDir dir;
    dir.Write("afile", "not a folder");
    // Opening a settings file by this name finds something that exists but cannot be read as a
    // file, a different case from a missing one.
    fs::create_directories(dir.path / "data" / "settings.json");  // a folder of that name
    const std::string d = dir.path.string();
    // env drops both variables for the child process only. A case may add an assignment after
    // them, as with DISPLAY=:3999, which env applies once the old value is removed.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
    struct Case {
        std::string env, args, expected;
    } cases[] = {
        {"", "--headless --frames ''",
         "--frames: expected a whole number of 0 or more, got an empty value"},
        {"", "--headless --frames 1 --scene ''", "--scene: expected a scene name, got an empty"},
        {"", "--headless --frames 1 --data-dir ''", "--data-dir: expected a folder, got an empty"},
        {"", "--headless --autoplay --days ''",
         "--days: expected a whole number from 1 to 1000, got an empty value"},
        {"", "--headless --frames 1 --seconds ''", "--seconds: expected a number of 0 or more"},
        {"", "--headless --frames 1 --summary " + d + "/s.json", "--summary needs --autoplay"},
        {"", "--headless --frames 1 --data-dir " + d + "/afile",
         "the data folder " + d + "/afile is a file, not a folder: give another with --data-dir"},
        {"", "--headless --frames 1 --data-dir " + d + "/afile/below",
         "the data folder " + d + "/afile/below cannot be created"},
        {"", "--data-dir " + d + "/afile save path", "is a file, not a folder"},
        {"", "save path --data-dir ''", "--data-dir: expected a folder, got an empty value"},
        {"", "--headless --frames 1 --data-dir " + d + "/data",
         d + "/data/settings.json: is not a file; remove it"},
        {noDisplay, "--data-dir " + d + "/d1",
         "no display found (DISPLAY and WAYLAND_DISPLAY are not set): run with --headless"},
        {noDisplay, "--scene PlaygroundGame --data-dir " + d + "/d2", "scripts/play.sh"},
        {noDisplay + " DISPLAY=:3999", "--data-dir " + d + "/d3",
         "no display found (DISPLAY is ':3999', but no display answers)"},
    };
    for (const Case& c : cases) {
        // When the 60 seconds run out, timeout exits with 124, so a run that hangs fails the check
        // for 2 below.
        Result r = RunGame(c.args, "timeout 60 " + c.env);
        EXPECT_EQ(r.code, 2) << c.args << " printed: " << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos)
            << c.args << " printed: " << r.output;
        // One newline means one line of output: neither a usage text nor a second error may follow
        // the message.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1)
            << c.args << " printed: " << r.output;
    }
    // The case with --summary but no --autoplay was refused, so it must not have left its file
    // behind.
    EXPECT_FALSE(fs::exists(dir.path / "s.json"));
    // A run that ends by itself still goes on headless without a display, saying so.
    Result bounded = RunGame("--frames 2 --data-dir " + d + "/d4", "timeout 60 " + noDisplay);
    // The difference from the cases above is --frames 2: with an end in sight, a missing display
    // is only a notice and the exit code is 0.
    EXPECT_EQ(bounded.code, 0) << bounded.output;
    EXPECT_NE(bounded.output.find("no display found (DISPLAY and WAYLAND_DISPLAY are not set), "
                                  "running headless"),
              std::string::npos)
        << bounded.output;
}

TEST(AppCli, HelpNamesTheKindAndRangeOfEveryValue) {
    Result r = RunGame("--help");
    ASSERT_EQ(r.code, 0) << r.output;
    // A bare TEXT after a flag would tell the user nothing about what it takes. The ranges below
    // are the ones that the refusals in the other tests quote, such as 0 to 64 for the physics
    // threads.
    EXPECT_EQ(r.output.find(" TEXT"), std::string::npos) << r.output;
    for (const char* shown :
         {"--frames INT>=0", "--seconds NUMBER>=0", "--seed INT>=0", "--physics-threads INT:0..64",
          "--every INT>=1", "--width INT:64..8192", "--days INT:1..1000", "--data-dir DIR",
          "--summary FILE", "--screenshot FILE.png"})
        EXPECT_NE(r.output.find(shown), std::string::npos) << shown << " missing from:\n"
                                                           << r.output;
}
