#pragma once
// What the bot does with companions: it buys one when it can afford one and has none (and later a
// stronger fighter), takes the dearest fighter it owns into the day from the prepare screen, and
// once a day, between waves, switches the dog, the tiger or the bear off and on again with its bar
// button, as a player trying the button would.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace deadlanes {

class CampaignGame;
class Item;
class Zombie;
struct CampaignModel;

namespace bot_companions {

// A companion that fights (its button switches its canAttack): the dog, the tiger, the bear.
bool IsFighter(const Item& item);
// The shop's score of a companion: right after a better gun and before the tools once it can be
// paid and the campaign has no companion yet or only weaker fighters, else after the tools. With
// a `wanted` companion, only that one is bought early.
int ShopScore(const Item& item, const CampaignModel& campaign, int cost, const std::string& wanted);

// Its first fighting companion is bought even while it saves for a gun, once it costs no more
// than a third of the balance.
bool BuysWhileSaving(const Item& item, const CampaignModel& campaign, int cost,
                     const std::string& wanted);

// The companion of today's game scene (its object), or nullptr.
engine::GameObject* DayCompanion(CampaignGame& game);
// Whether it is switched on (its attacks, or for support fire the launcher itself).
bool SwitchedOn(engine::GameObject* companion);

// The button's switch, once a day: off, a moment, on again.
class CompanionSwitch {
  public:
    // Between waves, with the hands free. Clicks through `click` (a point on the screen) and
    // returns true in the frames it clicked.
    bool Step(CampaignGame& game, const std::function<void(engine::Vec2)>& click);
    // The companion that came into the day ("" without one), and the switches seen to work.
    const std::string& companion() const { return companion_; }
    int switches() const { return switches_; }

    // Every frame: what the companion does, as seen on the street.
    void Watch(CampaignGame& game);
    int knockdowns() const { return knockdowns_; }  // zombies the dog's jumps knocked down
    int maulings() const { return maulings_; }      // zombies the tiger or the bear killed
    int charges() const { return charges_; }        // the bear's charges
    int bowled() const { return bowled_; }          // zombies a charge knocked down

  private:
    enum class Phase { kLook, kTurnOff, kWaitOff, kTurnOn, kWaitOn, kDone };
    Phase phase_ = Phase::kLook;
    int frames_ = 0;
    int clicks_ = 0;
    int switches_ = 0;
    std::string companion_;
    // Watching.
    engine::Ref<Zombie> jumpTarget_;  // the dog's target as its jump began
    bool wasAttacking_ = false;
    bool wasDashing_ = false;
    std::set<uint64_t> mauled_, targets_, bowledOver_;  // by the zombies' handles
    std::vector<engine::Ref<Zombie>> marked_;           // zombies a tiger or a bear went for
    int knockdowns_ = 0, maulings_ = 0, charges_ = 0, bowled_ = 0;
};

// Copies the day's figures into a summary's fields of the same names.
template <class Figures>
void CopyFigures(const CompanionSwitch& from, Figures& to) {
    to.companion = from.companion();
    to.companionSwitches = from.switches();
    to.knockdowns = from.knockdowns();
    to.maulings = from.maulings();
    to.charges = from.charges();
    to.bowled = from.bowled();
}

}  // namespace bot_companions
}  // namespace deadlanes
