#pragma once
// What the game can write into its records, checked for records that come from elsewhere
// (`deadlanes save import`, a file edited by hand): every number in the range the game keeps
// it in, and every list no longer than a campaign can make it. The lists are also cut to those
// lengths whenever a record is read, so that no file can make a day hang or eat the memory.
#include <cstddef>
#include <string>
#include <vector>

#include "data/campaign_model.h"
#include "data/player_model.h"
#include "data/playground_model.h"

namespace deadlanes {

struct RecordLimits {
    // A day takes at least a minute of play: a million days is years of it without a break.
    // (The game server takes the same days.)
    static constexpr int maxDay = 1000000;
    // Bytes of a player's name (the name field takes 20 characters; the server keeps 256).
    static constexpr std::size_t maxNameBytes = 256;
    // Tools on the street. A campaign's street holds only what the shop's quotas and the tools'
    // footprints leave room for; this is well above that, and still a quick day to rebuild.
    static constexpr std::size_t maxStageItems = 500;
    // Owned items, one entry per unit: the shop sells nothing the player already owns, so a
    // campaign owns a few units of each catalogue item at most.
    static constexpr std::size_t maxOwnedItems = 1000;
    // Items bought in one shop visit.
    static constexpr std::size_t maxShoppingItems = 100;
    // How far from the street's middle a placed tool may stand, in world units.
    static constexpr float maxStageDistance = 1000;
    // The playground's mix: zombie kinds and the weight of each.
    static constexpr std::size_t maxZombieKinds = 100;
    static constexpr int maxZombieWeight = 1000;
    static constexpr int maxZombieDistance = 1000;
    static constexpr int maxWaveInterval = 3600;
};

// One line per member that holds what the game never writes, naming the member, its value and
// the allowed range ("day is 0; allowed: 1 to 1000000"). Empty for a record the game could
// have written.
std::vector<std::string> CheckRecord(const PlayerModel& record);
std::vector<std::string> CheckRecord(const CampaignModel& record);
std::vector<std::string> CheckRecord(const PlaygroundModel& record);

// Cuts every list to the length above (and the playground's zombie weights and zombies per
// wave to their ranges); one line per member that was cut. Empty when nothing was.
std::vector<std::string> CapRecord(PlayerModel& record);
std::vector<std::string> CapRecord(CampaignModel& record);
std::vector<std::string> CapRecord(PlaygroundModel& record);

}  // namespace deadlanes
