#pragma once
// A replay: everything a run of the game received from outside, so that the same build with the
// same content plays it again to the last bit. The header names the game version and a hash of
// the content it was made with, the seed, how the run was started, the data folder's files as
// the run began (the records, the preferences, the settings) and the screen size; then come the
// frames, each with its time step (in a window; headless runs step 1/60 s), the screen size when
// it changed, and the input events it applied, in order. State hashes taken along the way let a
// player of the replay say where it went another way.
//
// On disk: "DLREPLAY", a format number, the payload's raw and compressed sizes (little endian,
// 4 bytes each), then the payload compressed with zlib. The payload is the header as JSON with
// its length in front, then the frames (replay_file.cpp describes their encoding). The web
// transfers' outcomes are kept with the frame they ended in, so a playback needs no network.
//
//   std::string error;
//   std::optional<Replay> r = ReadReplay(bytes, &error);  // nullopt and a message on damage
//   std::string bytes = WriteReplay(*r);
//
// The reader is a library call without a world or a window: a server can link it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/net/net_system.h"

namespace deadlanes {

struct ReplayFrame {
    float dt = 0;   // the frame's time step (the header's `step` when that is not 0)
    int width = 0;  // the screen size for this frame on, when it changed (0: unchanged)
    int height = 0;
    std::vector<engine::InputEvent> events;
    // The web transfers that ended in this frame (the game server's replies, or their failures).
    std::vector<engine::net::HttpOutcome> net;
    bool operator==(const ReplayFrame&) const = default;
};

struct ReplayHeader {
    std::string version;      // the game version that made it
    std::string contentHash;  // ContentHash() of the content it was made with
    uint64_t seed = 0;
    float step = 0;  // the fixed frame step of a headless run; 0: every frame has its own
    int width = 0, height = 0;  // the screen size at the start
    // How the run was started: "scene", "autoplay" (bool), "days", "seconds", "carryRecycler".
    std::string scene;
    bool seedGiven = false;  // --seed was given (the bot's choices depend on it)
    bool autoplay = false;
    int days = 0;
    double seconds = -1;
    // The data folder's files as the run began, by file name (Player.data, prefs.json, ...):
    // exactly as they were on disk.
    std::map<std::string, std::string> files;
    // When the replay was written (local time, for the list of kept replays).
    std::string recordedAt;
    // What the run came to, for keeping the best replays: the campaign day reached and the
    // income of the days played.
    int dayReached = 0;
    int income = 0;
    int daysPlayed = 0;  // campaign days finished or lost in the run
    // State hashes after some frames: frame number (1 = after the first frame) -> hash.
    std::map<long, uint64_t> hashes;
    bool operator==(const ReplayHeader&) const = default;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    bool operator==(const Replay&) const = default;
};

// Frames encoded one by one as a run makes them (a long run keeps only their bytes).
class ReplayFrameWriter {
  public:
    explicit ReplayFrameWriter(bool fixedStep) : fixedStep_(fixedStep) {}
    void Add(const ReplayFrame& frame);
    long frames() const { return frames_; }
    // The frames so far, encoded.
    std::string Bytes() const;

  private:
    bool fixedStep_;
    std::string out_;
    uint64_t emptyRun_ = 0;
    long frames_ = 0;
};

// The file's bytes, compressed: the header and frames encoded by a ReplayFrameWriter (made with
// the header's fixed step or without one).
// `level` is zlib's (1 fastest, 9 smallest).
std::string WriteReplay(const ReplayHeader& header, const std::string& encodedFrames,
                        int level = 9);
std::string WriteReplay(const Replay& replay);
// The replay in the bytes, or nullopt with a message in `error` saying what is wrong (a file
// that is not a replay, a damaged one, one of a newer format).
std::optional<Replay> ReadReplay(const std::string& bytes, std::string* error);
// Only the header (for lists of kept replays): the frames are read past but not kept.
std::optional<ReplayHeader> ReadReplayHeader(const std::string& bytes, std::string* error);

// A hash of every file in the content folder (names and bytes, in sorted order), as hex.
std::string ContentHash(const std::string& contentFolder);

// "" when this build may play the replay, else one line naming what differs (the versions or the
// content hashes of both sides).
std::string ReplayMismatch(const ReplayHeader& header, const std::string& version,
                           const std::string& contentHash);

}  // namespace deadlanes
