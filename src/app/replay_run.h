#pragma once
// `deadlanes --replay FILE`: the replay read and checked against this build, its data folder
// files written into a fresh folder of its own (the player's saves are never touched), and in a
// window the playback's keys: Space pauses and goes on, Right (or .) steps one frame while
// paused, 1, 2 and 8 play at x1, x2 and x8, Left seeks 10 s back and Home to the start (both by
// playing again from the start), Escape ends the playback.
#include <memory>
#include <string>

#include "replay/replay_player.h"

namespace deadlanes {

struct ReplayStart {
    std::unique_ptr<ReplayPlayer> player;
    std::string folder;  // the fresh data folder, removed by the destructor
    ReplayStart() = default;
    ReplayStart(const ReplayStart&) = delete;
    ReplayStart& operator=(const ReplayStart&) = delete;
    ~ReplayStart();
};

// Reads the replay and writes its files into a fresh folder: "" when it can be played, else one
// line saying why not (not there, damaged, or made by another version or other content; with
// `anyBuild` another version and other content are played all the same).
std::string OpenReplay(const std::string& file, const std::string& contentHash, ReplayStart& out,
                       bool anyBuild = false);

// The playback's keys and pace in a window.
class ReplayControls {
  public:
    // `startAt`: frames to play at once before pausing (a seek's target), 0 for none.
    ReplayControls(ReplayPlayer& player, ReplayStart& start, long startAt);
    ~ReplayControls();
    ReplayControls(const ReplayControls&) = delete;
    ReplayControls& operator=(const ReplayControls&) = delete;

    // Before each frame: reads the keys pressed during the last one and waits while paused.
    // False when the playback is to end (Escape, the window closed).
    bool BeforeFrame();
    // After the frame: whether to wait for its time now (at x2 and x8 only every 2nd or 8th
    // frame waits, for the frames' time together; a seek's frames never wait).
    bool WaitAfterFrame() const;
    int speed() const { return speed_; }
    bool paused() const { return paused_; }

  private:
    bool Controls();          // the keys and the pause; false to end
    bool HandleKey(int key);  // an engine::Key; false to end
    void SeekTo(long frame);  // plays again from the start (a new process) up to the frame

    ReplayPlayer& player_;
    ReplayStart& start_;
    long startAt_;
    int speed_ = 1;
    bool paused_ = false;
    bool stepOnce_ = false;
    int overlay_ = 0;
};

}  // namespace deadlanes
