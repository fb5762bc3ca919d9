/*
 * Records a run as it is played and keeps it as a replay file. The constructor copies the starting
 * files into the header and taps the input and network systems; each frame is then cleared by
 * BeforeFrame, filled by the taps and encoded by AfterFrame, which also takes state hashes at
 * intervals. Saving writes everything so far, then trims the replay folder. A run that entered no
 * game scene is not saved.
 */
#include "replay/replay_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data/save_load.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace fs = std::filesystem;

namespace {

// The data folder's files a run reads as it starts: the records, the preferences, the
// settings and a purchase's journal left by a crash.
const char* const kRunFiles[] = {"Player.data", "Campaign.data", "Playground.data",
                                 "prefs.json",  "settings.json", "saves.journal"};

// A file that cannot be opened gives nullopt, while an empty one gives an empty string.
std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsReplayName(const fs::path& p) {
    return p.extension() == ".replay";
}

}  // namespace

ReplayRecorder::ReplayRecorder(ReplayHeader header, std::function<uint64_t()> stateHash,
                               const std::string& configFile)
    : header_(std::move(header)), stateHash_(std::move(stateHash)), frames_(header_.step > 0) {
    const fs::path folder = engine::DataFolder();
    for (const char* name : kRunFiles) {
        fs::path from = folder / name;
        if (std::string(name) == "settings.json" && !configFile.empty()) from = configFile;
        if (std::optional<std::string> bytes = ReadBytes(from)) header_.files[name] = *bytes;
    }
    header_.recordedAt = engine::LocalTimeStamp();
    // Text that is no number reads as 0 and is raised to 1, which keeps the modulo in AfterFrame
    // from dividing by zero.
    if (const char* every = std::getenv("DEADLANES_REPLAY_HASH_EVERY"); every && *every)
        hashEvery_ = std::max(1L, std::strtol(every, nullptr, 10));
    engine::Input::SetFrameEventTap([this](const std::vector<engine::InputEvent>& events) {
        frame_.events = events;
        // The screen's size as the frame's game code sees it (the window's, after its events).
        if (engine::Screen::width() != lastWidth_ || engine::Screen::height() != lastHeight_) {
            lastWidth_ = frame_.width = engine::Screen::width();
            lastHeight_ = frame_.height = engine::Screen::height();
            if (header_.width == 0) {
                header_.width = lastWidth_;
                header_.height = lastHeight_;
            }
        }
    });
    // The web's answers come when they come: the frame each one ended in is kept with it.
    engine::net::NetSystem::SetOutcomeTap(
        [this](const engine::net::HttpOutcome& o) { frame_.net.push_back(o); });
    // Read before any frame, so dayAtStart_ keeps the starting day for the file name while later
    // reads move dayReached on.
    ReadOutcome();
    dayAtStart_ = header_.dayReached;
}

ReplayRecorder::~ReplayRecorder() {
    engine::Input::SetFrameEventTap(nullptr);
    engine::net::NetSystem::SetOutcomeTap(nullptr);
}

void ReplayRecorder::BeforeFrame(float dt) {
    // Must come before the frame's input and transfers, since whatever the taps stored earlier is
    // cleared here.
    frame_ = ReplayFrame{};
    frame_.dt = header_.step > 0 ? header_.step : dt;
}

void ReplayRecorder::AfterFrame(engine::World& world) {
    frames_.Add(frame_);
    frame_ = ReplayFrame{};
    // The count includes the frame just added, so with hashEvery_ at 60 the hashes fall after
    // frames 60, 120 and so on.
    const long n = frames_.frames();
    if (n % hashEvery_ == 0) header_.hashes[n] = stateHash_();
    const std::string& scene = world.activeScene();
    // Only a change of scene goes further, so a day lasting thousands of frames adds one to
    // daysPlayed_.
    if (scene == lastScene_) return;
    lastScene_ = scene;
    if (scene == "CampaignGame" || scene == "PlaygroundGame") {
        worthKeeping_ = true;
        ++daysPlayed_;
    }
    // A finished day is kept at once, so that a run cut off later still leaves it.
    if (scene == "CampaignFinish") Save(/*quick=*/true);
}

void ReplayRecorder::ReadOutcome() {
    try {
        std::optional<std::string> text = SaveLoad::LoadString("Campaign");
        if (!text) return;
        // With exceptions off, broken JSON gives a discarded value that is no object, and the
        // earlier outcome stays.
        nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
        if (!j.is_object()) return;
        if (auto d = j.find("day"); d != j.end() && d->is_number_integer())
            header_.dayReached = d->get<int>();
        if (auto i = j.find("totalIncome"); i != j.end() && i->is_number_integer())
            header_.income = i->get<int>();
    } catch (const std::exception&) {
        // A record that does not decipher: the run starts it fresh, and the outcome stays 0.
    }
}

Replay ReplayRecorder::Current() const {
    std::string error;
    // A copy, so the extra hash for the latest frame does not enter the recording itself.
    ReplayHeader header = header_;
    const long n = frames_.frames();
    if (n > 0 && !header.hashes.count(n)) header.hashes[n] = stateHash_();
    // Only encoded bytes are held, so the frames are got back by writing and reading a whole
    // replay.
    std::optional<Replay> r = ReadReplay(WriteReplay(header, frames_.Bytes()), &error);
    return r ? *r : Replay{header, {}};
}

std::string ReplayRecorder::Save(bool quick) {
    if (!worthKeeping_ || frames_.frames() == 0) return "";
    ReadOutcome();
    header_.daysPlayed = daysPlayed_;
    const long n = frames_.frames();
    // Lets a playback be checked up to its last frame; the world must still be as that frame left
    // it.
    header_.hashes[n] = stateHash_();
    const std::string folder = engine::JoinPath(engine::DataFolder(), "replays");
    // Chosen once, so later saves replace the same file. A starting day of 0 is named day1, and a
    // taken name gets -2, then -3.
    if (path_.empty()) {
        engine::MakeDirectories(folder);
        std::string base = header_.recordedAt + "-day" + std::to_string(std::max(1, dayAtStart_));
        path_ = engine::JoinPath(folder, base + ".replay");
        for (int i = 2; engine::FileExists(path_); ++i)
            path_ = engine::JoinPath(folder, base + "-" + std::to_string(i) + ".replay");
    }
    std::string error;
    if (!engine::WriteTextFileAtomic(path_, WriteReplay(header_, frames_.Bytes(), quick ? 1 : 9),
                                     &error)) {
        engine::Log::Warning("Replay: could not write " + path_ + ": " + error);
        return "";
    }
    Trim(folder);
    return path_;
}

// Keeps the newest replays while their days fit in keepDays, plus the keepBest furthest ones, and
// deletes the rest. With keepDays 10 and runs of 4, 5, 3 and 1 days, newest first, the first two
// stay (9 days). The third would make 12, and as its days are added anyway, the 1-day run goes too
// unless it is among the best.
int ReplayRecorder::Trim(const std::string& folder, int keepDays, int keepBest) {
    struct Kept {
        fs::path path;
        ReplayHeader header;
    };
    std::vector<Kept> kept;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || !IsReplayName(it->path())) continue;
        std::optional<std::string> bytes = ReadBytes(it->path());
        std::string why;
        std::optional<ReplayHeader> h = bytes ? ReadReplayHeader(*bytes, &why) : std::nullopt;
        // A damaged file is no replay to keep.
        kept.push_back({it->path(), h ? *h : ReplayHeader{}});
    }
    // Newest first (the names start with the time stamp), then the best ones marked.
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return a.header.recordedAt != b.header.recordedAt
                   ? a.header.recordedAt > b.header.recordedAt
                   : a.path.filename() > b.path.filename();
    });
    std::vector<size_t> byBest(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) byBest[i] = i;
    // The indices start newest first and the sort is stable, so of equal results the newer one
    // wins.
    std::stable_sort(byBest.begin(), byBest.end(), [&](size_t a, size_t b) {
        const ReplayHeader &x = kept[a].header, &y = kept[b].header;
        return x.dayReached != y.dayReached ? x.dayReached > y.dayReached : x.income > y.income;
    });
    std::vector<bool> keep(kept.size(), false);
    for (size_t i = 0; i < byBest.size() && static_cast<int>(i) < keepBest; ++i)
        if (!kept[byBest[i]].header.version.empty()) keep[byBest[i]] = true;
    int days = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        // An empty version marks a file whose header could not be read; it stays unmarked and is
        // deleted below.
        if (kept[i].header.version.empty()) continue;
        int d = std::max(1, kept[i].header.daysPlayed);
        // The newest replay is always kept, however many days it holds.
        if (i == 0 || days + d <= keepDays) keep[i] = true;
        days += d;
    }
    int removed = 0;
    // A file that cannot be removed raises no exception and is not counted.
    for (size_t i = 0; i < kept.size(); ++i)
        if (!keep[i] && fs::remove(kept[i].path, ec)) ++removed;
    return removed;
}

}  // namespace deadlanes
