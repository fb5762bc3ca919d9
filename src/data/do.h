#pragma once
// The holder of the three records for the whole run. Each is read from its save file on first
// use and kept in memory; changes are written back only when a caller saves explicitly:
//   DO::Campaign().balance += 100;
//   DO::SaveCampaign();
// The records' names in the save store are known here and nowhere else.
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

    // The names the records are kept under in the save store (SaveLoad; the files are
    // NAME.data in the data folder).
    static constexpr const char* kPlayerRecord = "Player";
    static constexpr const char* kCampaignRecord = "Campaign";
    static constexpr const char* kPlaygroundRecord = "Playground";

    // Write the record in memory to its file (reading it first if it was not read yet). False
    // (logged by the store) when the file could not be written.
    static bool SavePlayer();
    static bool SaveCampaign();
    static bool SavePlayground();
    // The campaign and the player as one step: after a crash the next start finds both as they
    // were or both as saved (a purchase: the item and what it cost).
    static bool SaveCampaignAndPlayer();
    // The same with this campaign record in place of the one in memory, which is left as it is
    // (a gold retry writes the day's start with the retry booked, then reads it again).
    static bool SaveCampaignAndPlayer(const CampaignModel& campaign);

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
