#pragma once
// Frame times of a whole run: the spread (median, 99th and 99.9th percentile, how many frames a
// player would feel as a stutter or a freeze) and the slowest frames with where their time went
// (the world's split: hooks, systems, copies, removals) and what the game was doing then.
//
//   FrameStats stats(10);
//   ... world.Frame(dt); stats.Record(world, frameMs); ...
//   stats.AddToSummary("summary.json");  std::fputs(stats.Report().c_str(), stderr);
//
// DEADLANES_SLOW_FRAMES=N lists the N slowest frames on the standard error at the end of the run
// and times the hooks per component class (a clock read per hook).
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/render/canvas.h"

namespace deadlanes {

struct SlowFrame {
    long frame = 0;
    double gameSeconds = 0;
    double ms = 0;       // the whole frame as the run measured it
    double worldMs = 0;  // inside World::Frame
    engine::FrameSplit split;
    std::string context;  // what the game was doing (wave, zombies, objects)
    bool drawn = false;   // drawn in a window: `render` holds the drawing's split and counts
    engine::CanvasStats render;
};

class FrameStats {
  public:
    explicit FrameStats(size_t keepSlowest = 10);

    // After each frame: its whole wall time and the part inside World::Frame.
    void Record(engine::World& world, double frameMs, double worldMs);

    long frames() const { return frames_; }
    double slowestMs() const { return slowestMs_; }
    // The frame time that `fraction` of the frames stay at or under (0.99: the 99th percentile),
    // to the histogram's step (0.05 ms up to 250 ms; beyond that the slowest frame).
    double Percentile(double fraction) const;
    long FramesOver(double ms) const;
    const std::vector<SlowFrame>& slowest() const { return slowest_; }  // slowest first

    nlohmann::ordered_json ToJson() const;
    // The slowest frames as a table for a person.
    std::string Report() const;
    // Adds "frameTimes" (and "p99FrameMs") to the JSON object in a summary file the run wrote.
    bool AddToSummary(const std::string& path) const;

  private:
    static constexpr double kStepMs = 0.05;
    static constexpr size_t kBuckets = 5000;  // 0..250 ms

    size_t keep_;
    long frames_ = 0;
    double slowestMs_ = 0;
    std::array<long, kBuckets + 1> histogram_{};  // the last bucket: over 250 ms
    std::vector<SlowFrame> slowest_;
    std::vector<std::string> systemNames_;  // the world's systems, in its order
};

// The slow-frame list's length from DEADLANES_SLOW_FRAMES (0 when unset; a value that is not a
// whole number of 1 or more is reported on the standard error and taken as 0).
size_t SlowFramesFromEnvironment();

}  // namespace deadlanes
