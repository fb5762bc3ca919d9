#pragma once
// The holder of the three records for the whole run. Each is read from its save file on first
// use and kept in memory; changes are written back only when a caller saves explicitly:
//   SaveLoad::SaveString("Campaign", DO::Campaign().ToJson());
// Hold no reference across a NewCampaign, NewPlayer or ReLoadCampaign: ask DO again.
#include <optional>

#include "data/campaign_model.h"
#include "data/player_model.h"
#include "data/playground_model.h"

namespace deadlanes {

class DO {
  public:
    // A file that holds no record the game wrote (unreadable, not enciphered, empty, not the
    // record's JSON, no member of it) is logged, moved aside as "<name>.data.damaged-<time>" and
    // replaced in memory by a fresh record; for the player the line starts "Player data load
    // failed." (the start-up check has kept its text for a report). Lists longer than any
    // campaign makes are cut (logged; the whole file is kept as "<name>.data.over-limit-<time>"
    // and the save then holds the cut record).
    static PlayerModel& Player();
    static CampaignModel& Campaign();
    static PlaygroundModel& Playground();

    // Deletes the file and puts a fresh record in memory (not saved).
    static void NewCampaign();
    static void NewPlayer();
    // Forgets the in-memory campaign; the next Campaign() reads the file again.
    static void ReLoadCampaign();
    // Forgets all three records (tests, a change of data folder).
    static void Reset();

  private:
    static inline std::optional<CampaignModel> _campaignData;
    static inline std::optional<PlaygroundModel> _playgroundData;
    static inline std::optional<PlayerModel> _playerData;
};

}  // namespace deadlanes
