// JSON of the three records.
#include "data/campaign_model.h"
#include "data/do.h"
#include "data/guid.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/record_json.h"
#include "engine/platform/app_services.h"

namespace deadlanes {

// A new player gets its guid on construction, so a record has an identity before anything else is
// filled in.
PlayerModel::PlayerModel() : playerGuid(NewGuid()) {}

std::string PlayerModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<PlayerModel> PlayerModel::FromJson(const std::string& json) {
    return record_json::Parse<PlayerModel>(json, "player record");
}

// Stamps a new campaign with its own guid, the platform code and the app version. The player's
// guid, name and volume are copied from DO::Player() at this moment, so the player record has to
// be obtainable before a campaign is built, and a later change to the player does not reach this
// one.
CampaignModel::CampaignModel()
    : campaignGuid(NewGuid()), platform(engine::PlatformCode()), version(engine::AppVersion()) {
    const PlayerModel& player = DO::Player();
    playerGuid = player.playerGuid;
    playerName = player.playerName;
    audioVolume = player.audioVolume;
}

std::string CampaignModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<CampaignModel> CampaignModel::FromJson(const std::string& json) {
    return record_json::Parse<CampaignModel>(json, "campaign record");
}

std::string PlaygroundModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<PlaygroundModel> PlaygroundModel::FromJson(const std::string& json) {
    return record_json::Parse<PlaygroundModel>(json, "playground record");
}

}  // namespace deadlanes
