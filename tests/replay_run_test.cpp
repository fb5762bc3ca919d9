// Replays of the real game, recorded and played back by the deadlanes program: the playback
// gives the same state hash after every frame as the run that made it, and the same summary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/file_io.h"
#include "replay/replay_file.h"
#include "support/fresh_data_folder.h"
#include "support/run_command.h"
#include "support/test_game_server.h"

namespace fs = std::filesystem;
using deadlanes::testing::RunCommand;
using Json = nlohmann::json;

namespace {

// What a summary holds that depends on the machine's speed, not on the game.
Json WithoutTimes(Json summary) {
    // Erasing a key that is absent changes nothing, but erase throws on a value that is not an
    // object, so the summary has to have parsed before it comes here.
    for (const char* key : {"wallSeconds", "frameTimes", "p99FrameMs", "slowestFrameMs"})
        summary.erase(key);
    return summary;
}

// The tests share dir_: Record leaves made.json and the replays folder in it, and Play is handed a
// replay by its path, without the data folder of the run that made it.
class ReplayRun : public deadlanes::testing::FreshDataFolder {
  protected:
    std::string Game() const { return std::string(DEADLANES_BINARY); }

    // The run recorded with a hash after every frame; the one replay it kept.
    fs::path Record(const std::string& args) {
        // The variable set before the command reaches only this one process. The folder is quoted
        // to stay one word, while args is left bare so that the shell splits it into separate
        // options.
        std::string cmd = "DEADLANES_REPLAY_HASH_EVERY=1 " + Game() +
                          " --headless --autoplay --data-dir '" + dir_ + "' --summary '" + dir_ +
                          "/made.json' " + args + " 2>&1";
        auto run = RunCommand(cmd);
        EXPECT_EQ(run.code, 0) << run.output;
        std::vector<fs::path> kept;
        // Iterating a folder that does not exist throws. With this check a run that kept nothing
        // shows as a failed count together with the program's output.
        if (fs::is_directory(dir_ + "/replays"))
            for (auto& e : fs::directory_iterator(dir_ + "/replays")) kept.push_back(e.path());
        EXPECT_EQ(kept.size(), 1u) << run.output;
        // ASSERT macros cannot be used in a function that returns a value, so a failed recording
        // comes back as an empty path and the caller has to test for it.
        return kept.empty() ? fs::path() : kept.front();
    }
    deadlanes::testing::CommandRun Play(const fs::path& replay, const std::string& more = "") {
        return RunCommand(Game() + " --replay '" + replay.string() + "' --headless " + more +
                          " 2>&1");
    }
    Json Read(const std::string& file) {
        std::ifstream in(file);
        // With exceptions off, a missing or broken file gives a discarded value, for which
        // is_object() is false.
        return Json::parse(in, nullptr, false);
    }
};

TEST_F(ReplayRun, PlaysBackFrameByFrameWithTheSameSummary) {
    struct Case {
        const char* what;
        const char* args;
    };
    const Case cases[] = {
        {"a bot day", "--days 1 --seed 5"},
        {"a playground minute", "--scene PlaygroundGame --seconds 60 --seed 2"},
        // The physics step's helper threads change nothing: recorded with three, played with none.
        {"two days on three physics threads", "--days 2 --seed 7 --physics-threads 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Record expects exactly one replay in the folder, so one left by the case before would
        // make it two.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::path replay = Record(c.args);
        // Record has already reported the failure; going on to the next case still runs the
        // others, where an ASSERT would leave the whole test.
        if (replay.empty()) continue;
        std::string error;
        auto bytes = engine::ReadTextFile(replay.string());
        ASSERT_TRUE(bytes);
        std::optional<deadlanes::Replay> r = deadlanes::ReadReplay(*bytes, &error);
        ASSERT_TRUE(r) << error;
        const size_t frames = r->frames.size();
        // A recording that ended after a few frames would play back the same too easily to prove
        // anything.
        ASSERT_GT(frames, 600u);
        EXPECT_EQ(r->header.hashes.size(), frames);  // one hash after every frame

        auto played = Play(replay, "--summary '" + dir_ + "/played.json'");
        ASSERT_EQ(played.code, 0) << played.output;
        // For 700 frames the text is "replay played: 700 of 700 frames, 700 state hashes agree",
        // so a playback that stops early or compares fewer hashes fails even if it exits with 0.
        const std::string agree = "replay played: " + std::to_string(frames) + " of " +
                                  std::to_string(frames) + " frames, " + std::to_string(frames) +
                                  " state hashes agree";
        EXPECT_NE(played.output.find(agree), std::string::npos) << played.output;
        Json made = Read(dir_ + "/made.json"), again = Read(dir_ + "/played.json");
        ASSERT_TRUE(made.is_object() && again.is_object());
        EXPECT_EQ(WithoutTimes(made), WithoutTimes(again));
    }
}

// The day's log goes to a real game server and its answer is kept with the frame it came in:
// the playback needs no server and plays the same.
TEST_F(ReplayRun, TheServersAnswersAreKeptAndPlayedBackWithoutIt) {
    // Declared outside the block because it must outlive the server, which is gone at the closing
    // brace, before the playback starts.
    fs::path replay;
    {
        deadlanes::testing::TestGameServer server;
        ASSERT_TRUE(server.ok()) << server.error();
        // The settings go into the folder Record passes as --data-dir, and have to be there before
        // the game starts.
        ASSERT_TRUE(engine::WriteTextFileAtomic(
            dir_ + "/settings.json", "{ \"apiEndpoint\": \"" + server.endpoint() + "\" }"));
        replay = Record("--days 1 --seed 5");
        ASSERT_FALSE(replay.empty());
    }
    auto bytes = engine::ReadTextFile(replay.string());
    ASSERT_TRUE(bytes);
    std::string error;
    std::optional<deadlanes::Replay> r = deadlanes::ReadReplay(*bytes, &error);
    ASSERT_TRUE(r) << error;
    int answered = 0;
    for (const auto& f : r->frames)
        for (const auto& o : f.net)
            if (o.result == engine::net::HttpResult::Success && o.status == 200) ++answered;
    EXPECT_GE(answered, 1) << "the day's log reached the server";
    const size_t frames = r->frames.size();
    auto played = Play(replay, "--summary '" + dir_ + "/played.json'");
    ASSERT_EQ(played.code, 0) << played.output;
    EXPECT_NE(played.output.find(std::to_string(frames) + " state hashes agree"), std::string::npos)
        << played.output;
    EXPECT_EQ(WithoutTimes(Read(dir_ + "/made.json")), WithoutTimes(Read(dir_ + "/played.json")));
}

TEST_F(ReplayRun, AnotherVersionOtherContentAndDamageAreRefusedInOneLine) {
    fs::path replay = Record("--scene PlaygroundGame --seconds 12 --seed 3");
    ASSERT_FALSE(replay.empty());
    auto bytes = engine::ReadTextFile(replay.string());
    ASSERT_TRUE(bytes);
    std::string error;
    deadlanes::Replay r = *deadlanes::ReadReplay(*bytes, &error);
    // Taken from the recording itself, so the expected messages follow the program when its
    // version or content changes.
    const std::string ours = r.header.version, content = r.header.contentHash;

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> named;
    };
    // Each altered copy differs from the good replay in one header field, so nothing else can be
    // the cause of its refusal.
    deadlanes::Replay older = r;
    older.header.version = "0.0.9";
    deadlanes::Replay otherContent = r;
    otherContent.header.contentHash = "0123456789abcdef";
    // Half of a real replay still begins like one, so it has to be called damaged, unlike the
    // "hello" text, which is no replay at all.
    std::string cut = bytes->substr(0, bytes->size() / 2);
    const Case cases[] = {
        {"another version", deadlanes::WriteReplay(older), {"version 0.0.9", "version " + ours}},
        {"other content",
         deadlanes::WriteReplay(otherContent),
         {"content 0123456789abcdef", "content " + content}},
        {"a file cut short", cut, {"damaged"}},
        {"not a replay", "hello\n", {"not a replay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_ + "/case.replay";
        ASSERT_TRUE(engine::WriteTextFileAtomic(file, c.bytes));
        auto run = Play(file);
        EXPECT_EQ(run.code, 2) << run.output;
        for (const std::string& n : c.named)
            EXPECT_NE(run.output.find(n), std::string::npos) << run.output;
        // Play joins both output streams, so a single newline means that the refusal is all the
        // program printed.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
}

}  // namespace
