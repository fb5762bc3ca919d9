// The replay file: what is written reads back the same, damage of every kind is a message and
// never a crash, and the replays folder keeps the last 30 days and the best runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "engine/input/input.h"
#include "replay/replay_file.h"
#include "replay/replay_recorder.h"

namespace fs = std::filesystem;
using deadlanes::ReadReplay;
using deadlanes::Replay;
using deadlanes::ReplayFrame;
using deadlanes::ReplayHeader;
using deadlanes::WriteReplay;
using engine::InputEvent;
using Type = engine::InputEvent::Type;

namespace {

InputEvent Event(Type type, int code = 0, bool down = false, engine::Vec2 at = {}) {
    InputEvent e;
    e.type = type;
    e.code = code;
    e.down = down;
    e.position = at;
    return e;
}

// A small run with one event of every kind, sizes, empty stretches and hashes.
Replay Sample(float step) {
    Replay r;
    r.header.version = "0.1.0";
    r.header.contentHash = "00112233aabbccdd";
    r.header.seed = 0xfedcba9876543210ULL;
    r.header.seedGiven = true;
    r.header.step = step;
    r.header.width = 1280;
    r.header.height = 720;
    r.header.scene = "PlaygroundGame";
    r.header.autoplay = true;
    r.header.days = 3;
    r.header.seconds = 60.5;
    r.header.files = {{"Player.data", "U2FsdGVkX1+abc\n"}, {"prefs.json", "{}"}};
    r.header.recordedAt = "20270103-101010";
    r.header.dayReached = 4;
    r.header.income = 1234;
    r.header.daysPlayed = 3;
    r.header.hashes = {{60, 0x1234}, {61, 0xffffffffffffffffULL}};
    auto frame = [&](std::vector<InputEvent> events, int w = 0, int h = 0) {
        ReplayFrame f;
        f.dt = step > 0 ? step : 0.013f + 0.001f * static_cast<float>(r.frames.size());
        f.width = w;
        f.height = h;
        f.events = std::move(events);
        r.frames.push_back(f);
    };
    frame({}, 1280, 720);
    frame({Event(Type::KeyDown, static_cast<int>(engine::Key::D), true),
           Event(Type::MouseMove, 0, false, {640.25f, -3.5f}), Event(Type::MouseButton, 0, true)});
    for (int i = 0; i < 100; ++i) frame({});
    InputEvent text = Event(Type::Text);
    text.text = std::string("Zed\0\xc3\xa9", 6);
    InputEvent touch = Event(Type::Touch, -7, false, {1, 2});
    touch.phase = engine::TouchPhase::Ended;
    InputEvent axis = Event(Type::PadAxis, static_cast<int>(engine::GamepadAxis::RightY));
    axis.value = -0.75f;
    frame({text, touch, axis, Event(Type::Scroll, 0, false, {0, -1}),
           Event(Type::PadConnected, 0, true),
           Event(Type::PadButton, static_cast<int>(engine::GamepadButton::A), true),
           Event(Type::KeyRepeat, static_cast<int>(engine::Key::Backspace), true),
           Event(Type::KeyUp, static_cast<int>(engine::Key::D)), Event(Type::LowMemory)},
          1024, 768);
    frame({});
    // The web's answers, with the frame they came in: one reply and one failure.
    r.frames.back().net = {
        {1, engine::net::HttpResult::Success, 200, "{\"data\": []}", "application/json",
         "http://127.0.0.1:8420/game/zub/", ""},
        {2, engine::net::HttpResult::ConnectionError, 0, "", "", "http://x/", "refused"}};
    return r;
}

TEST(ReplayFile, WhatIsWrittenReadsBackTheSame) {
    for (float step : {1.0f / 60.0f, 0.0f}) {
        Replay r = Sample(step);
        std::string error;
        std::optional<Replay> back = ReadReplay(WriteReplay(r), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->header, r.header);
        ASSERT_EQ(back->frames.size(), r.frames.size());
        EXPECT_TRUE(back->frames == r.frames) << "step " << step;
    }
}

TEST(ReplayFile, DamageIsAMessageNeverACrash) {
    const std::string good = WriteReplay(Sample(0));
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    std::string otherFormat = good;
    otherFormat[8] = 9;
    std::string bigClaim = good;
    bigClaim[15] = '\x7f';
    std::vector<Case> cases = {
        {"empty", "", "not a replay"},
        {"a text file", "{\"version\": \"0.1.0\"}\n", "not a replay"},
        {"another format", otherFormat, "format 9"},
        {"cut short", good.substr(0, good.size() - 7), "sizes do not match"},
        {"a huge size claimed", bigClaim, "sizes do not match"},
    };
    // Frames that cost nothing on disk but more than a replay can hold to play (a reader that
    // made them all ran out of memory).
    ReplayHeader fixed = Sample(1.0f / 60.0f).header;
    deadlanes::ReplayFrameWriter empty(true);
    for (long i = 0; i <= (1L << 23); ++i) empty.Add(ReplayFrame{fixed.step, 0, 0, {}, {}});
    cases.push_back({"too many empty frames", WriteReplay(fixed, empty.Bytes()), "empty frames"});
    // A flipped byte in the compressed data.
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5a);
    cases.push_back({"a flipped byte", flipped, "damaged"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ReadReplay(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // Every cut and every single flipped byte of a whole file: read or refused, never a crash.
    int refused = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        std::string error;
        std::string cut = good.substr(0, i);
        EXPECT_FALSE(ReadReplay(cut, &error));
        std::string f = good;
        f[i] = static_cast<char>(f[i] ^ 0xff);
        if (!ReadReplay(f, &error)) ++refused;
    }
    EXPECT_GT(refused, 0);
}

TEST(ReplayFile, AnotherVersionOrOtherContentIsNamedInOneLine) {
    ReplayHeader h;
    h.version = "0.1.0";
    h.contentHash = "aaaa";
    EXPECT_EQ(deadlanes::ReplayMismatch(h, "0.1.0", "aaaa"), "");
    std::string v = deadlanes::ReplayMismatch(h, "0.2.0", "aaaa");
    EXPECT_NE(v.find("version 0.1.0"), std::string::npos) << v;
    EXPECT_NE(v.find("version 0.2.0"), std::string::npos) << v;
    std::string c = deadlanes::ReplayMismatch(h, "0.1.0", "bbbb");
    EXPECT_NE(c.find("content aaaa"), std::string::npos) << c;
    EXPECT_NE(c.find("content bbbb"), std::string::npos) << c;
    EXPECT_EQ(c.find('\n'), std::string::npos);
}

TEST(ReplayFile, TheFolderKeepsTheLastThirtyDaysAndTheBestRuns) {
    const fs::path dir =
        fs::temp_directory_path() / ("deadlanes-replays-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Twenty runs of three days each, the oldest first; run 4 reached the furthest day, run 9
    // the next; one damaged file and one that is no replay at all.
    for (int i = 0; i < 20; ++i) {
        Replay r;
        r.header.version = "0.1.0";
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "20270101-0000%02d", i);
        r.header.recordedAt = stamp;
        r.header.daysPlayed = 3;
        r.header.dayReached = i == 4 ? 90 : i == 9 ? 80 : 3 + i;
        std::ofstream(dir / (std::string(stamp) + ".replay"), std::ios::binary) << WriteReplay(r);
    }
    std::ofstream(dir / "20270101-000099.replay") << "damaged";
    std::ofstream(dir / "notes.txt") << "not a replay";
    deadlanes::ReplayRecorder::Trim(dir.string(), 30, 2);
    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir)) left.insert(e.path().filename().string());
    std::set<std::string> expected = {"notes.txt", "20270101-000004.replay",
                                      "20270101-000009.replay"};
    for (int i = 10; i < 20; ++i) expected.insert("20270101-0000" + std::to_string(i) + ".replay");
    EXPECT_EQ(left, expected);
    fs::remove_all(dir);
}

}  // namespace
