#pragma once
// The bot's hands in the game scene. Every frame it looks at the street as a player would (the
// zombies, its own health, the weapon in hand, the item bar) and answers with injected input
// only: keys to walk, kick, reload and swap, the mouse to aim at the nearest zombie's head and
// fire, clicks on the item bar and its confirm button to set its tools down in front of itself
// between waves and to throw its thrown items at the zombies coming on, and the wave key when it
// is ready for the next wave.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bot/bot_companions.h"
#include "bot/bot_critters.h"
#include "bot/bot_drone.h"
#include "bot/bot_fire.h"
#include "bot/bot_gadgets.h"
#include "bot/bot_story.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/input/key.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace deadlanes {

class CampaignGame;
class Player;
class Tool;
class ToolRecycler;
class Weapon;

// What is left on the street, for a message about a wave that does not end: each live zombie's
// kind, position and state (at most `most` of them).
std::string DescribeStreet(CampaignGame& game, int most = 8);

class DayPlayer {
  public:
    // Decides and injects this frame's input (applied at the start of the next frame).
    void Step(engine::World& world);
    // Lets go of every key and button it holds.
    void Release();

    // The opening story, when the day's scene opens with it (bot_story.h).
    StoryBot& story() { return story_; }

    // What the campaign has placed and thrown on the days before: the least used goes first.
    void SetUsedBefore(std::map<std::string, int> used) { usedBefore_ = std::move(used); }

    int shotsFired() const { return shotPresses_; }
    int toolsPlaced() const { return toolsPlaced_; }
    // Today's tools set down and items thrown, by catalogue name, as the bar's counts showed them.
    const std::map<std::string, int>& placed() const { return placed_; }
    const std::map<std::string, int>& thrown() const { return thrown_; }
    // Today's tools taken back into the bar by the melee weapon's recycler, and those that
    // broke in the taking.
    int recycled() const { return recycled_; }
    // The same by catalogue name: each is back in the stock, to be set down again.
    const std::map<std::string, int>& recycledTools() const { return recycledTools_; }
    int recycleFailures() const { return recycleFailures_; }
    // What today's saws and spike barriers did: the cuts made, and the zombies slowed.
    int sawCuts() const { return sawCuts_; }
    int goldenEggs() const { return critters_.goldenEggs(); }  // picked up today
    int zombiesSlowed() const { return static_cast<int>(slowed_.size()); }
    // Today's zombies that died with fire on them.
    int burned() const { return fire_.burned(); }
    // Today's phone fetches and looks at the watch.
    const GadgetBot& gadgets() const { return gadgets_; }
    // The companion that came into today's scene ("" without one).
    const bot_companions::CompanionSwitch& companions() const { return companions_; }

    // Copies today's figures above into a summary's fields of the same names.
    template <class Figures>
    void CopyFigures(Figures& to) const {
        to.placed = placed();
        to.thrown = thrown();
        to.recycled = recycled();
        to.recycleFailures = recycleFailures();
        to.sawCuts = sawCuts();
        to.slowedZombies = zombiesSlowed();
        to.companionFire = droneWatch_.figures();
        to.goldenEggs = goldenEggs();
        to.burned = fire_.burned();
    }

  private:
    // One item of the bar on its way out: the button clicked, then the confirm button, then the
    // count watched until it drops.
    struct Use {
        enum Phase { kNone, kReleasing, kChosen, kConfirmed, kStepping } phase = kNone;
        std::string name;
        bool thrown = false;
        int countBefore = 0;
        int frames = 0;  // in this phase
        int tries = 0;   // confirms refused for this unit
    };
    struct BarItem {
        engine::GameObject* button = nullptr;
        std::string name;
        int count = 0;
        bool thrown = false;
    };
    std::vector<BarItem> ReadBar(CampaignGame& game) const;
    int UsedSoFar(const std::string& name) const;
    // The item to use now: thrown ones at the zombies coming on (target ahead by `ahead`), tools
    // when `resting`; nullptr when nothing fits.
    const BarItem* Choose(const std::vector<BarItem>& bar, bool resting, bool wantThrow) const;
    bool StartUse(CampaignGame& game, Player& player, const BarItem& item);
    // Carries the use on; true while it keeps the bot's hands busy this frame.
    bool GoOnWithUse(CampaignGame& game, Player& player);
    bool ReadyToUse(Player& player) const;
    void Cancel();
    // A turret's weapon panel stands open (time stopped): picks a gun by a click; false when
    // none is open.
    bool AnswerTurretPanel(engine::World& world);

    // Watches the street: the lane each zombie is on when it comes near, the saws' cuts and the
    // zombies in spikes.
    void Watch(CampaignGame& game, Player& player);
    // The lane most zombies arrived on so far today, -1 before any.
    // x, or a little back down the street from it, where no placed tool stands on the lane.
    float FreeSpot(CampaignGame& game, float x, int lane) const;
    // A step of the rest between waves (it ends the frame's step).
    void BetweenWaves(engine::World& world, CampaignGame& game, Player& player, Weapon* weapon,
                      engine::Vec3 me, const BotHands& hands);
    // Throws an item of the bar at the zombies coming on when they call for one; true once begun.
    bool ThrowAtTheZombiesAhead(CampaignGame& game, Player& player, engine::Vec3 me,
                                float distance);
    int ArrivalLane() const;
    // Walks across the street toward the lane; false once it stands on it.
    bool GoToLane(Player& player, int lane);
    // A saw or spike barrier on the zombie's lane between it and the bot: it waits for the
    // zombie to walk into it before firing.
    bool TrapAhead(Player& player, engine::GameObject* zombie, float& trapX) const;
    // With nothing left to set down and a recycler in the melee holder: the melee weapon, a
    // walk to the nearest placed tool, the recycle button, and the wait; true while busy.
    bool Recycle(CampaignGame& game, Player& player);
    ToolRecycler* CarriedRecycler(Player& player) const;

    engine::GameObject* NearestZombie(CampaignGame& game, Player& player, float& distance) const;
    void Aim(engine::Vec3 worldPoint);
    // The world point shows under a control of the screen (the item bar, a button).
    bool OverUi(engine::Vec3 worldPoint) const;
    // The zombie stands off the edge of the view, where no pointer reaches (it walks on).
    bool OutOfSight(engine::GameObject& zombie) const;
    void HoldKey(engine::Key key, bool& held, bool down);
    void Tap(engine::Key key);
    void Click(engine::Vec2 screen);

    bool walkingBack_ = false;
    bool walkingUp_ = false;
    bool walkingDown_ = false;
    bool walkingOn_ = false;
    bool mouseDown_ = false;
    int fireFrames_ = 0;
    int frame_ = 0;
    int lastKickFrame_ = -1000;
    int lastReloadFrame_ = -1000;
    int lastSwapFrame_ = -1000;
    int lastWaveKeyFrame_ = -1000;
    int restFrames_ = 0;
    int lastKills_ = 0;
    int lastKillFrame_ = 0;
    int firingWithoutKill_ = 0;  // frames it fired since the last kill
    Use use_;
    FireWatch fire_;
    bot_companions::CompanionSwitch companions_;
    std::map<std::string, int> usedBefore_, placed_, thrown_;
    std::map<std::string, int> refusedToday_;  // units given up on after refused confirms
    int lastThrowFrame_ = -1000;
    int lastUseEndFrame_ = -1000;
    int strayGhostFrames_ = 0;
    int toolsPlaced_ = 0;
    int shotPresses_ = 0;
    int toolTriesThisRest_ = 0;
    int reloadFrames_ = 0;  // frames the gun in hand has been reloading
    int meleeUntil_ = -1;
    float meleeHealth_ = 0;   // the player's health when it took the melee weapon
    int stepAwayUntil_ = -1;  // it walks off for room until this frame
    int lastStepAwayFrame_ = -1000;
    bool stepAwayOn_ = false;  // the steps go on up the street (at its start), not back
    // Lanes and traps.
    std::map<int, int> arrivals_;            // zombies that came near, by lane
    std::set<uint64_t> arrived_;             // the zombies counted there (by their handles)
    std::set<uint64_t> slowed_;              // zombies seen inside spikes
    std::map<uint64_t, float> sawActiveAt_;  // each saw's next cut time, as last seen
    int sawCuts_ = 0;
    int laneFrames_ = 0;  // frames walking to a lane for the tool about to be set down
    int backUntil_ = -1;  // it steps back from the tool just set down until this frame
    int holdFireFrames_ = 0;
    bool walkingToSpot_ = false;
    float restPost_ =
        0;  // where it stood when the rest began  // frames it held its fire for a trap
    // Recycling.
    enum class RecyclePhase {
        kNone,
        kTakeMelee,
        kWalk,
        kPressed
    } recyclePhase_ = RecyclePhase::kNone;
    engine::Ref<Tool> recycleTarget_;
    std::string recycleName_;
    int recycleCountBefore_ = 0;
    int recycleFrames_ = 0;
    int recycleTries_ = 0;
    bool recycledThisRest_ = false;
    bool gunBackAfterRecycle_ = false;  // the recycler ended with the melee weapon in hand
    int recycled_ = 0;
    std::map<std::string, int> recycledTools_;
    int recycleFailures_ = 0;
    StoryBot story_;
    engine::Vec2 mouse_{640, 360};
    engine::Vec2 releaseAt_;
    bool releasePending_ = false;

    DroneWatch droneWatch_;  // what the drone and the penny do
    CritterWatch critters_;  // golden eggs fetched
    // Holds the walking keys that take it along `way` (none for a zero way).
    void WalkAlong(engine::Vec2 way);
    GadgetBot gadgets_;
};

}  // namespace deadlanes
