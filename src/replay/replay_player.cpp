/*
 * Feeds a recorded run back into the engine through two hooks: one swaps each frame's live input
 * for the recorded events, the other answers web transfers from the record. The input hook moves
 * the playback on, so the time step must be asked for before it runs, and network answers and the
 * hash check come after it.
 */
#include "replay/replay_player.h"

#include <cstdio>

#include "engine/core/screen.h"
#include "engine/input/input.h"

namespace deadlanes {

ReplayPlayer::ReplayPlayer(Replay replay) : replay_(std::move(replay)) {
    sizeHandler_ = [](int w, int h) { engine::Screen::SetSize(w, h); };
    engine::Input::SetFrameEventSource(
        [this](std::vector<engine::InputEvent> queued) { return NextEvents(std::move(queued)); });
    // Nothing goes to the network: each transfer ends in the frame it ended in when recorded
    // (the frame being played: its input has just been applied).
    engine::net::NetSystem::SetOutcomeSource([this](uint64_t serial, engine::net::HttpOutcome& o) {
        // Before the first frame's input is taken there is no current frame, and next_ - 1 would
        // be -1.
        if (next_ == 0) return false;
        for (const auto& recorded : replay_.frames[static_cast<size_t>(next_ - 1)].net)
            if (recorded.serial == serial) {
                o = recorded;
                return true;
            }
        return false;
    });
}

ReplayPlayer::~ReplayPlayer() {
    engine::Input::SetFrameEventSource(nullptr);
    engine::net::NetSystem::SetOutcomeSource(nullptr);
}

float ReplayPlayer::NextDt() const {
    if (done()) return replay_.header.step > 0 ? replay_.header.step : 1.0f / 60.0f;
    return replay_.frames[static_cast<size_t>(next_)].dt;
}

std::vector<engine::InputEvent> ReplayPlayer::NextEvents(std::vector<engine::InputEvent> queued) {
    dropped_ = std::move(queued);
    if (done()) return {};
    // From here next_ counts this frame as played: during the first frame it is 1, which is also
    // that frame's key in the header's hashes.
    const ReplayFrame& f = replay_.frames[static_cast<size_t>(next_++)];
    if (f.width > 0 && f.height > 0 && sizeHandler_) sizeHandler_(f.width, f.height);
    return f.events;
}

bool ReplayPlayer::HashDue() const {
    return replay_.header.hashes.count(next_) > 0;
}

bool ReplayPlayer::AfterFrame(uint64_t stateHash) {
    // Only the first disagreement is reported; after it nothing more is compared.
    if (!mismatch_.empty()) return false;
    auto it = replay_.header.hashes.find(next_);
    if (it == replay_.header.hashes.end()) return true;
    ++checked_;
    if (it->second == stateHash) return true;
    char line[200];
    std::snprintf(line, sizeof line,
                  "the replay went another way by frame %ld of %ld: state hash %016llx, recorded "
                  "%016llx",
                  next_, frameCount(), static_cast<unsigned long long>(stateHash),
                  static_cast<unsigned long long>(it->second));
    mismatch_ = line;
    return false;
}

}  // namespace deadlanes
