#pragma once
// Plays a replay back: every frame applies the recorded input events instead of the window's
// and the bot's (both are dropped, so the game sees exactly what the recorded run saw), and
// takes the recorded time step and screen size. After a frame with a recorded state hash it
// compares the world's, and says at which frame the run went another way.
//
//   ReplayPlayer player(std::move(replay));   // installs itself as the input's source
//   while (!player.done()) { float dt = player.NextDt(); world.Frame(dt); player.AfterFrame(h); }
#include <functional>
#include <string>
#include <vector>

#include "replay/replay_file.h"

namespace deadlanes {

class ReplayPlayer {
  public:
    explicit ReplayPlayer(Replay replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    const ReplayHeader& header() const { return replay_.header; }
    long frameCount() const { return static_cast<long>(replay_.frames.size()); }
    // Frames played so far.
    long played() const { return next_; }
    bool done() const { return next_ >= frameCount(); }
    // The time step of the frame about to be played.
    float NextDt() const;

    // Called with a new screen size the recorded run had from this frame on (the window
    // backend shows it scaled); the default sets engine::Screen.
    void SetSizeHandler(std::function<void(int width, int height)> handler) {
        sizeHandler_ = std::move(handler);
    }
    // The real input the last frame dropped (a window's keys, for the playback's own controls).
    const std::vector<engine::InputEvent>& dropped() const { return dropped_; }

    // After each frame, with the world's state hash: false once a recorded hash disagrees
    // (mismatch() then says where).
    bool AfterFrame(uint64_t stateHash);
    // Whether the frame just played has a recorded hash to compare (to skip hashing otherwise).
    bool HashDue() const;
    const std::string& mismatch() const { return mismatch_; }
    // Recorded hashes compared so far.
    int hashesChecked() const { return checked_; }

  private:
    std::vector<engine::InputEvent> NextEvents(std::vector<engine::InputEvent> queued);

    Replay replay_;
    long next_ = 0;
    std::vector<engine::InputEvent> dropped_;
    std::function<void(int, int)> sizeHandler_;
    std::string mismatch_;
    int checked_ = 0;
};

}  // namespace deadlanes
