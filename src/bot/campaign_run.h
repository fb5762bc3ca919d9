#pragma once
// The play-tester's whole campaign (--autoplay --days N): from the main menu it names the player,
// starts (or continues) the campaign and plays N days through the prepare screen, the day, the
// finish screen and the shop, as a person would: it only clicks the buttons it sees and types on
// the keyboard (the day's play is DayPlayer's). It buys and equips by a simple policy, prints its
// progress, checks after every day that the saved records agree with what the screens showed,
// and ends with a summary per day.
//
//   CampaignRun run(options);
//   while (...) { run.BeforeFrame(world); world.Frame(dt); if (run.AfterFrame(world)) break; }
//   return run.Finish(world);
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "bot/bot_gadgets.h"
#include "bot/day_player.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace deadlanes {

struct CampaignRunOptions {
    int days = 1;
    std::string summaryFile;
    std::string playerName = "Autoplay";
    double stuckSeconds = 60;  // no progress for this long (game time) is a stuck screen
    bool progress = true;
    // It carries a melee weapon with a tool recycler when it owns one (and buys one first among
    // the melee weapons), and takes tools back with it.
    bool carryRecycler = false;
    // The companion it saves for, buys and takes along (none: it keeps to the shop's policy).
    std::string companion;
    // The gadgets it prefers on this seed (the builder's gear, the last-ditch pistol).
    GadgetPlan gadgets;
    // It skips the opening story instead of playing it.
    bool skipStory = false;
};

// One played day as the screens showed it and the records kept it.
struct CampaignRunDay {
    int day = 0;
    std::string result = "running";  // "finished" or "gameover"
    int kills = 0;
    int income = 0;   // the day's income with its reward, as the finish screen counted it
    int balance = 0;  // money when the shop was left
    int gold = 0;
    std::vector<std::string> bought;
    std::vector<std::string> equipped;         // primary, secondary, melee, suit, companion
    float healthStart = 0;                     // the player's health when the day began
    float healthLowest = 0;                    // the lowest it fell to during the day
    float healthEnd = 0;                       // when the day ended (0 for a game over)
    std::map<std::string, int> placed;         // tools set down on the street, by name
    std::map<std::string, int> thrown;         // items thrown, by name
    int recycled = 0;                          // tools taken back into the bar
    std::map<std::string, int> recycledTools;  // the same, by name
    int recycleFailures = 0;                   // tools that broke in the taking
    int sawCuts = 0;                           // cuts the saws made
    int slowedZombies = 0;                     // zombies that walked into spikes
    int burned = 0;                            // zombies that died burning
    int phonesFetched = 0;                     // thrown phones walked over and picked up
    int watchLooks = 0;                        // the smartwatch opened and closed again
    double dayGameSeconds = 0;                 // game time of the day's play
    DroneFigures companionFire;                // what the drone and the penny did
    std::string companion;                     // the companion that came into the day, or ""
    int companionSwitches = 0;                 // its button's switches off and on that worked
    int knockdowns = 0;                        // zombies the dog's jumps knocked down
    int maulings = 0;                          // zombies the tiger or the bear mauled
    int charges = 0;                           // the bear's charges
    int bowled = 0;                            // zombies its charges bowled over
    std::string story;   // the opening story before the day: "played", "skipped" or none
    int goldenEggs = 0;  // golden eggs picked up
};

struct CampaignRunSummary {
    std::string result = "running";  // "finished", "gameover", "stuck" or "broken"
    std::vector<CampaignRunDay> days;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::string failure;

    std::string ToJson() const;
};

class CampaignRun {
  public:
    explicit CampaignRun(CampaignRunOptions options);

    // Injects this frame's input.
    void BeforeFrame(engine::World& world);
    // True when the run is over: the days are played, the campaign is lost, or it is stuck.
    bool AfterFrame(engine::World& world);
    // Prints and writes the summary; the process exit code (0 unless stuck or broken).
    int Finish(engine::World& world);

    const CampaignRunSummary& summary() const { return summary_; }

  private:
    // One screen's turn: what to click now (false when there is nothing to do yet).
    void OnMenu(engine::World& world);
    void OnPrepare(engine::World& world);
    void OnGame(engine::World& world);
    void OnFinish(engine::World& world);
    void OnShop(engine::World& world);

    bool Click(engine::GameObject* target);
    bool ScrollIntoView(engine::World& world, const std::string& viewportPath,
                        engine::GameObject* control);
    void Progress(engine::World& world, bool last);
    void MarkProgress(engine::World& world);
    void Fail(const std::string& result, const std::string& why);
    // A message box or a dialog over the screen: answered as a person would (true while it
    // keeps the bot busy), or the run given up on when it does not close.
    bool AnswerDialog(engine::World& world);
    // Where a click at the control would land: the control itself, or what covers it.
    engine::GameObject* Covering(engine::GameObject* control) const;
    // The day's play ends: its health, tools and time go to the day's record.
    void CloseDay(engine::World& world, bool lost);
    // A day's scene opens (a new day, a retry, day 1 after the opening story).
    void BeginDay(engine::World& world);
    // The street rebuilt at the day's start holds every tool the record says stands on it.
    void CheckStreet(engine::World& world);
    CampaignRunDay& Today();
    // The record on disk, read as a new start of the game would.
    bool CheckDayRecords();

    CampaignRunOptions options_;
    CampaignRunSummary summary_;
    DayPlayer player_;
    std::chrono::steady_clock::time_point started_;
    std::string scene_;
    double sceneSince_ = 0;  // game time the current scene was entered
    double lastProgressAt_ = 0;
    double lastPrintAt_ = -1000;
    int clickPhase_ = 0;  // 0: free; 1: button pressed, release next frame
    engine::Vec2 clickAt_;
    int waitFrames_ = 0;  // frames to let the screen answer before the next action
    int lastKills_ = -1;
    int lastWave_ = -1;
    int lastStoryState_ = 0;
    bool typedName_ = false;
    bool equipDone_ = false;                 // the prepare screen's choices are made
    int shopClicks_ = 0;                     // purchases tried in this visit
    std::string savingFor_;                  // the gun the shop money is kept for
    int equipTries_ = 0;                     // slot and row clicks on this prepare screen
    int scrolls_ = 0;                        // wheel turns on this screen
    double gameOverAt_ = -1;                 // game time the game-over screen was first seen
    CampaignRunDay pendingDay_;              // what the prepare screen equipped for the coming day
    std::string shownBalance_;               // the shop's balance text as last seen
    std::map<std::string, int> usedBefore_;  // tools placed and items thrown on earlier days
    std::map<std::string, int> toolsAtStart_;  // tool units owned when the day began
    double dayStartedAt_ = 0;                  // game time the day's scene was entered
    int gameFrames_ = 0;                       // frames in the day's scene
    bool dayClosed_ = true;
    std::string dialogShown_;  // the dialog being answered, and how often it was answered
    int dialogAnswers_ = 0;
    std::string lastClicked_;  // the control clicked last, and how often in a row
    int sameClicks_ = 0;
    std::string coveredBy_;  // what covered the control the bot last meant to click
    double coveredSince_ = 0;
    int finishedDays_ = 0;
    bool over_ = false;
    bool tty_ = false;
};

}  // namespace deadlanes
