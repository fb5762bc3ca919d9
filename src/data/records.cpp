// JSON of the three records.
#include <algorithm>

#include "data/campaign_model.h"
#include "data/do.h"
#include "data/guid.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/record_json.h"
#include "engine/platform/app_services.h"

namespace deadlanes {
namespace {

// Compares whole names, so a prefix or a different letter case doesn't count as held.
bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Parse starts from a record built here, so a player text without a guid ends up with a new one
// instead of an empty one.
PlayerModel::PlayerModel() : playerGuid(NewGuid()) {}

std::string PlayerModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<PlayerModel> PlayerModel::FromJson(const std::string& json,
                                                 std::vector<std::string>* present) {
    // Text with nothing in it gives nullopt, while text that is wrong leaves as a RecordError; the
    // caller has to handle both.
    return record_json::Parse(json, "player record", PlayerModel{}, present);
}
const std::vector<std::string>& PlayerModel::MemberNames() {
    // Built once, from a throwaway record, on the first call; the reference stays good for the
    // rest of the run.
    static const std::vector<std::string> names = record_json::MemberNames(PlayerModel{});
    return names;
}

// Takes the player's values as they are at this moment; a later change to the player doesn't reach
// a campaign that already exists.
CampaignModel::CampaignModel()
    : campaignGuid(NewGuid()), platform(engine::PlatformCode()), version(engine::AppVersion()) {
    const PlayerModel& player = DO::Player();
    playerGuid = player.playerGuid;
    playerName = player.playerName;
    audioVolume = player.audioVolume;
}

// Leaves the three player members at their defaults and doesn't touch DO::Player(), so a campaign
// can be parsed or its members listed without needing the player.
CampaignModel::CampaignModel(Detached)
    : campaignGuid(NewGuid()), platform(engine::PlatformCode()), version(engine::AppVersion()) {}

std::string CampaignModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<CampaignModel> CampaignModel::FromJson(const std::string& json,
                                                     std::vector<std::string>* present) {
    std::vector<std::string> own;
    std::vector<std::string>& names = present ? *present : own;
    // The names are collected even if the caller didn't ask for them, because the fill-in below
    // depends on them.
    auto record = record_json::Parse(json, "campaign record", CampaignModel(Detached{}), &names);
    if (!record) return record;
    // Goes by the names in the text, not by the values: a text holding only playerName keeps that
    // name, even an empty one, and takes guid and volume from the player. When all three are
    // there, DO::Player() isn't called.
    if (!Has(names, "playerGuid") || !Has(names, "playerName") || !Has(names, "audioVolume")) {
        const PlayerModel& player = DO::Player();
        if (!Has(names, "playerGuid")) record->playerGuid = player.playerGuid;
        if (!Has(names, "playerName")) record->playerName = player.playerName;
        if (!Has(names, "audioVolume")) record->audioVolume = player.audioVolume;
    }
    return record;
}
const std::vector<std::string>& CampaignModel::MemberNames() {
    static const std::vector<std::string> names =
        record_json::MemberNames(CampaignModel(Detached{}));
    return names;
}

std::string PlaygroundModel::ToJson() const {
    return record_json::Dump(record_json::ToObject(*this));
}
std::optional<PlaygroundModel> PlaygroundModel::FromJson(const std::string& json,
                                                         std::vector<std::string>* present) {
    return record_json::Parse(json, "playground record", PlaygroundModel{}, present);
}
const std::vector<std::string>& PlaygroundModel::MemberNames() {
    static const std::vector<std::string> names = record_json::MemberNames(PlaygroundModel{});
    return names;
}

}  // namespace deadlanes
