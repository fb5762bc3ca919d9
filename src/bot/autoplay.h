#pragma once
// The game's own play-tester (--autoplay). It plays the scene through injected input only (the
// day's play is DayPlayer), shows a one-line progress indicator, notices a game that is stuck,
// and at the end checks that the records it saved load again and writes a summary.
//
//   Autoplay bot(options);
//   while (...) { bot.BeforeFrame(world); world.Frame(dt); if (bot.AfterFrame(world, ms)) break; }
//   return bot.Finish(world, timedOut);
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "bot/bot_playground.h"
#include "bot/day_player.h"
#include "engine/core/handle.h"

namespace engine {
class World;
}

namespace deadlanes {

class Zombie;

struct AutoplayOptions {
    std::string summaryFile;   // --summary FILE: the summary as one JSON object
    double stuckSeconds = 60;  // no kill and no wave change for this long while zombies live
    bool progress = true;
    double maxGameSeconds = 40 * 60;  // a day that takes longer ends the run as "running"
    bool skipStory = false;           // the opening story is skipped instead of played
};

struct AutoplaySummary {
    std::string result = "running";  // "finished", "gameover" or "running"
    int day = 0;
    int waves = 0;
    int kills = 0;
    std::map<std::string, int> killsByKind;  // template name -> count
    int income = 0;
    int balance = 0;
    int gold = 0;
    float health = 0;
    std::map<std::string, int> placed;  // tools set down, by name
    std::map<std::string, int> thrown;  // items thrown, by name
    int recycled = 0;                   // tools taken back into the bar
    int recycleFailures = 0;            // tools that broke in the taking
    int sawCuts = 0;                    // cuts the saws made
    int slowedZombies = 0;              // zombies that walked into spikes
    DroneFigures companionFire;         // what the drone and the penny did
    int goldenEggs = 0;                 // golden eggs picked up
    int burned = 0;                     // zombies that died burning
    double gameSeconds = 0;
    double wallSeconds = 0;
    long frames = 0;
    double slowestFrameMs = 0;
    std::string failure;     // why the run failed, empty when it did not
    std::string playground;  // the playground's settings and kills (JSON), in the playground
    std::string story;       // the opening story before the day: "played", "skipped" or none

    std::string ToJson() const;
    std::string Line() const;  // the summary for a person
};

class Autoplay {
  public:
    explicit Autoplay(AutoplayOptions options);

    void BeforeFrame(engine::World& world);
    // After each frame, with its wall time. True when the run is over (finished, game over,
    // stuck, or a scene the bot cannot play).
    bool AfterFrame(engine::World& world, double frameMs);
    // Prints and writes the summary, checks the records; the process exit code.
    int Finish(engine::World& world);

    const AutoplaySummary& summary() const { return summary_; }

  private:
    void Track(engine::World& world);
    void CountKills(CampaignGame& game);
    void CountCorpses(engine::World& world);
    void Progress(bool last);
    bool CheckRecords();

    AutoplayOptions options_;
    AutoplaySummary summary_;
    DayPlayer player_;
    PlaygroundBot playground_;
    std::set<uint64_t> counted_;  // zombies whose death is counted, by handle
    struct LiveZombie {
        std::string kind;
        long seenAt = 0;  // the last CountKills that found it alive
    };
    std::unordered_map<uint64_t, LiveZombie> live_;  // the live zombies of the last frame
    long countRound_ = 0;
    std::chrono::steady_clock::time_point started_;
    double lastChangeAt_ = 0;
    int lastKills_ = -1, lastWave_ = -1;
    int waveTotal_ = 0;
    double lastProgressAt_ = -1000;
    double endAt_ = -1;  // game time at which the run ends (a little after a finish or death)
    bool sawGame_ = false;
    bool tty_ = false;
};

}  // namespace deadlanes
