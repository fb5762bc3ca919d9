// `deadlanes --check-content` and the start-up on content with faults, run as a content author
// would run them: each problem once, on one line that names its file, and never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_command.h"

namespace fs = std::filesystem;

namespace {

// Builds small content folders with deliberate faults and checks what the program prints about
// them. The constructor writes the minimal settings and layers, a test adds its own files, and Run
// then starts the program with its content directory pointed at the folder. Count turns the
// printed text into a number of reports, so a repeated problem fails just as a missing one does.
// Files must be written before Run, and the folder goes when the object does.
struct ContentFolder {
    fs::path path;
    ContentFolder() {
        path = fs::temp_directory_path() /
               ("deadlanes-content-" + std::to_string(::getpid()) + "-" + std::to_string(rand()));
        fs::create_directories(path);
        Write("settings.json", "{}");
        Write("layers.json", R"({ "names": { "0": "Default" } })");
    }
    ~ContentFolder() { fs::remove_all(path); }
    void Write(const std::string& rel, const std::string& text) const {
        fs::create_directories((path / rel).parent_path());
        std::ofstream(path / rel) << text;
    }
    deadlanes::testing::CommandRun Run(const std::string& args) const {
        return deadlanes::testing::RunCommand("DEADLANES_CONTENT_DIR=" + path.string() +
                                              " " DEADLANES_BINARY " " + args + " 2>&1");
    }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moving on by one character, not by the length of the part, also counts overlapping matches.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Children of children, n deep.
std::string Nested(int n) {
    // Each level opens an object and an array, so n levels nest 2n brackets and the bottom object
    // adds one more.
    std::string text;
    for (int i = 0; i < n; ++i) text += R"({ "name": "Level", "children": [ )";
    text += R"({ "name": "Bottom" })";
    for (int i = 0; i < n; ++i) text += " ] }";
    return text;
}

}  // namespace

TEST(ContentCheck, FaultsThatCrashedOrWentUnseenAreProblemsPrintedOnce) {
    ContentFolder c;
    // The scene extends the template that nests too deeply, so that file matters both by itself
    // and through the scene, yet its problem may be printed only once.
    c.Write("Scenes/Main.json",
            R"({ "objects": [ { "name": "Yard", "extends": "Props/Deep" } ] })");
    c.Write("Props/Deep.json", Nested(10000));
    // 100 levels make 201 nested brackets, under the limit of 512, so this file parses and meets
    // the separate limit of 64 levels of objects.
    c.Write("Props/Tall.json", Nested(100));
    // The opening text takes 27 columns and its brace is the first level, so the 512th square
    // bracket is level 513, at column 27 + 512 = 539.
    c.Write("Props/DeepValue.json", R"({ "name": "X", "position": )" + std::string(100000, '[') +
                                        std::string(100000, ']') + " }");
    // The clip fires Attack halfway through; the Deaf template below plays it through this
    // controller on an object whose only component is the Animator, so nothing there receives the
    // event.
    c.Write("animations/rig.json", R"({
        "clips": { "Bite": { "length": 1, "events": [ { "time": 0.5, "method": "Attack" } ] } },
        "controllers": { "Biter": { "states": { "Bite": { "clip": "Bite" } } } } })");
    // 1e308 is still a finite double, so it parses as a number and it takes the range check to
    // refuse it.
    c.Write("Zombies/Unplayable.json", R"({ "name": "Unplayable", "components": [
        { "type": "Zombie", "health": 1e308, "speed": 1e9, "vomitChance": 0.5 } ] })");
    c.Write("Props/Deaf.json", R"({ "name": "Deaf", "children": [ { "name": "Rig",
        "components": [ { "type": "Animator", "controller": "Biter" } ] } ] })");
    auto r = c.Run("--check-content");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.find("terminate"), std::string::npos) << r.output;
    struct Expected {
        const char* file;
        const char* what;
    } expected[] = {
        // 10,000 levels of children: the brackets are refused before the loader sees them.
        {"Props/Deep.json:1:", "Deep.json:1:8449: arrays and objects nest more than 512"},
        {"Props/DeepValue.json:1:", "DeepValue.json:1:539: arrays and objects nest more than 512"},
        {"Props/Tall.json: /children/0/children/0", "objects nest more than 64 levels deep"},
        // Numbers no game could use.
        {"Zombies/Unplayable.json: /components/0/health:",
         "health: 1e+308 is out of range: expected 1 to 1000000"},
        {"Zombies/Unplayable.json: /components/0/speed:",
         "speed: 1000000000 is out of range: expected 0 to 20"},
        {"Props/Deaf.json: Deaf/Rig: Animator:",
         "event 'Attack' of clip Bite has no receiver: no component of Deaf/Rig has a method "
         "'Attack'"},
    };
    // For Deep.json the expected column follows from Nested: a level's text is 33 characters and
    // two brackets, so 256 levels use up all 512 and the next brace stands at 256 * 33 + 1 = 8449.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.what);
        EXPECT_NE(r.output.find(e.file), std::string::npos) << r.output.substr(0, 3000);
        EXPECT_EQ(Count(r.output, e.what), 1u) << "printed once: " << r.output.substr(0, 3000);
    }

    // The game refuses to start on it, with the problem and no crash.
    auto start = c.Run("--headless --frames 1");
    // An ordinary start must stop on the same fault and also print it once, although no check was
    // asked for.
    EXPECT_NE(start.code, 0);
    EXPECT_EQ(Count(start.output, "Deep.json:1:8449: arrays and objects nest more than 512"), 1u)
        << start.output;
}

TEST(ContentCheck, WithoutTheMenuSceneTheGameDoesNotStartElsewhere) {
    ContentFolder c;
    c.Write("Scenes/Another.json", R"({ "objects": [ { "name": "Street" } ] })");
    auto check = c.Run("--check-content");
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.output.find("Scenes/Main.json: missing; the game starts with the menu"),
              std::string::npos)
        << check.output;
    // The folder has a scene that could be played, but without --scene the program must refuse and
    // name it, not pick it by itself.
    auto start = c.Run("--headless --frames 1");
    EXPECT_NE(start.code, 0);
    EXPECT_NE(start.output.find("Scenes/Main.json is missing"), std::string::npos) << start.output;
    EXPECT_NE(start.output.find("Another"), std::string::npos) << "names what there is";
    // Asked for, another scene still starts.
    EXPECT_EQ(c.Run("--headless --frames 1 --scene Another").code, 0);
}
