#pragma once
// Records the run as a replay (replay_file.h): it keeps the data folder's files as the run
// began, sees every frame's input as the frame applies it, and writes the replay into the data
// folder's replays/ at each end of a campaign day and at the end of the run. Only runs that
// reach a campaign day or the playground are kept; the folder is trimmed to the last 30 days
// played and the 5 best runs (the furthest day, then the highest income).
//
//   ReplayRecorder rec(header, [&] { return StateHash(world); });  // before the first frame
//   loop: rec.BeforeFrame(dt); world.Frame(dt); rec.AfterFrame(world);
//   rec.Save();
#include <functional>
#include <string>

#include "replay/replay_file.h"

namespace engine {
class World;
}

namespace deadlanes {

class ReplayRecorder {
  public:
    // A state hash is taken every this many frames (and after the last); the environment's
    // DEADLANES_REPLAY_HASH_EVERY=N takes one every N frames instead (1: every frame, for tests).
    static constexpr long kHashEvery = 60;
    static constexpr int kKeepDays = 30;
    static constexpr int kKeepBest = 5;

    // `header` names the version, content, seed and start of the run; the data folder's files
    // are read now. `configFile`, when given, is the settings file the run reads instead of the
    // data folder's settings.json.
    ReplayRecorder(ReplayHeader header, std::function<uint64_t()> stateHash,
                   const std::string& configFile = "");
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    void BeforeFrame(float dt);
    void AfterFrame(engine::World& world);

    // Writes the replay (when the run reached a day or the playground) and trims the folder.
    // The file written, or "" (nothing to keep, or it could not be written: said in the log).
    // `quick`: compressed fast rather than small (the saves at each day's end: a long run's
    // replay is large, and the run's last save makes it small).
    std::string Save(bool quick = false);

    long frames() const { return frames_.frames(); }
    const std::string& path() const { return path_; }
    // The replay as it stands (for tests).
    Replay Current() const;

    // Removes the replays of `folder` beyond the newest that together hold `keepDays` days,
    // except the `keepBest` best; returns how many were removed.
    static int Trim(const std::string& folder, int keepDays = kKeepDays, int keepBest = kKeepBest);

  private:
    void ReadOutcome();

    ReplayHeader header_;
    std::function<uint64_t()> stateHash_;
    long hashEvery_ = kHashEvery;
    ReplayFrameWriter frames_;
    ReplayFrame frame_;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool worthKeeping_ = false;
    std::string lastScene_;
    int dayAtStart_ = 0;
    int daysPlayed_ = 0;
    std::string path_;
};

}  // namespace deadlanes
