#pragma once
// What the bot knows of the gadgets. In the shop and on the prepare screen: on some seeds it buys
// and wears the builder's gear or carries the last-ditch pistol, or buys the phone and the watch
// early; it never buys a second phone or smartwatch. On the street: it keeps
// the phone for three or more zombies close, walks over to pick it up again between waves, and once
// a day looks at the smartwatch and closes it.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace deadlanes {

class CampaignGame;
class Player;

struct GadgetPlan {
    bool builderSuit = false;      // buys the builder's gear first among the suits, and wears it
    bool lastDitchPistol = false;  // buys the M1911CM first among the guns, and carries it
    bool phoneAndWatch = false;    // buys the phone and the smartwatch as soon as they are sold

    // Seeds 6, 14, 22, ... wear the builder's gear; seeds 2, 10, 18, ... carry the pistol; those
    // and 5, 13, 21, ... buy the phone and the watch first.
    static GadgetPlan ForSeed(long long seed);
    // The shop's score of an item when the plan has a word on it: a preferred item (the phone
    // and the watch on their seeds) comes first while not owned; it, the phone and the watch
    // are never bought again once they are.
    std::optional<int> ShopScore(const std::string& name, bool owned) const;
    // The prepare screen's lists (cost, name), dearest first: a preferred item goes to the top.
    void Arrange(std::vector<std::pair<int, std::string>>& list) const;
};

// How the bot's hands reach the game: walking (x and y of -1, 0 or 1; 0 lets go) and a click.
struct BotHands {
    std::function<void(int x, int y)> walk;
    std::function<void(engine::Vec2 screen)> click;
};

class GadgetBot {
  public:
    // The phone is kept until this many zombies are close.
    static constexpr int kPhoneCrowd = 3;
    static bool ThrowPhoneNow(int zombiesClose) { return zombiesClose >= kPhoneCrowd; }
    // Throwing the item does not use it up (the phone comes back when picked up).
    static bool ThrowKeepsIt(const std::string& name);

    // Between waves: the phone fetched, then the watch looked at. True while that keeps the
    // hands busy this frame (the next wave waits).
    bool BetweenWaves(CampaignGame& game, Player& player, int restFrames, const BotHands& hands);
    // A look at the watch under way goes on, also once the next wave has come (the open watch
    // would keep every click off the street); true while it does.
    bool GoOnWithWatch(CampaignGame& game, const BotHands& hands);

    int phonesFetched() const { return phonesFetched_; }
    int watchLooks() const { return watchLooks_; }

  private:
    bool FetchPhone(Player& player, const BotHands& hands);
    bool LookAtWatch(CampaignGame& game, int restFrames, const BotHands& hands);

    int fetchFrames_ = 0;  // frames walking toward the phone lying there now
    bool gaveUpOnPhone_ = false;
    int phonesFetched_ = 0;
    enum class Watch { kClosed, kOpening, kReading, kDone } watch_ = Watch::kClosed;
    int watchFrames_ = 0;
    int watchLooks_ = 0;
};

}  // namespace deadlanes
