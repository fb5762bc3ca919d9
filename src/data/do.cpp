#include "data/do.h"

#include <string>
#include <vector>

#include "data/record_check.h"
#include "data/record_file.h"
#include "data/save_load.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

// Reads a record. A file that holds no record the game wrote (damaged, or one that cannot be
// read) is moved aside so the next save does not destroy what might still be recovered from
// it; lists longer than any campaign makes are cut, the whole file kept beside. `failed` starts
// the line that reports a damaged file.
template <class R>
std::optional<R> LoadOrSetAside(const char* identify, const std::string& failed,
                                const std::string& goesOn) {
    RecordRead<R> read = ReadRecordFile<R>(identify);
    const std::string path = SaveLoad::GetFilePath(identify);
    if (read.state == RecordState::Missing) return std::nullopt;
    if (read.state == RecordState::Whole) {
        auto cut = CapRecord(*read.record);
        if (!cut.empty()) {
            // Once the whole file is kept, the save holds the cut record: the next read (a
            // continued campaign reads it again) is quick and says nothing more.
            std::string error;
            auto kept = SaveLoad::KeepCopy(identify, "over-limit", &error);
            bool saved = kept && SaveLoad::SaveString(identify, read.record->ToJson());
            engine::Log::Warning(std::string(identify) + " data: " + path + ": " + Joined(cut) +
                                 (kept
                                      ? " (the whole file was kept as " + *kept +
                                            (saved ? "; the save now holds what is kept" : "") + ")"
                                      : " (the whole file could not be kept: " + error + ")"));
        }
        return read.record;
    }
    auto kept = SaveLoad::SetAsideDamaged(identify);
    engine::Log::Error(
        failed + path +
        (read.state == RecordState::Damaged ? " is damaged: " : " cannot be read: ") +
        read.problem + ". " +
        (kept ? "The damaged file was kept as " + *kept : std::string("It could not be kept")) +
        "; " + goesOn + ".");
    return std::nullopt;
}

// The record in memory, read (or started fresh) on first use.
template <class R>
R& LoadOnce(std::optional<R>& record, const char* identify) {
    if (!record)
        record.emplace(LoadOrSetAside<R>(identify, std::string(identify) + " data load failed: ",
                                         "starting with a fresh record")
                           .value_or(R{}));
    return *record;
}

}  // namespace

PlayerModel& DO::Player() {
    if (_playerData) return *_playerData;
    // The start-up check (PlayerDataChecker) has kept the damaged text for a report by now.
    auto record = LoadOrSetAside<PlayerModel>(kPlayerRecord, "Player data load failed. ",
                                              "the game goes on with a fresh player record");
    _playerData.emplace(record ? std::move(*record) : PlayerModel{});
    return *_playerData;
}

CampaignModel& DO::Campaign() {
    return LoadOnce(_campaignData, kCampaignRecord);
}

PlaygroundModel& DO::Playground() {
    return LoadOnce(_playgroundData, kPlaygroundRecord);
}

bool DO::SavePlayer() {
    return SaveLoad::SaveString(kPlayerRecord, Player().ToJson());
}

bool DO::SaveCampaign() {
    return SaveLoad::SaveString(kCampaignRecord, Campaign().ToJson());
}

bool DO::SavePlayground() {
    return SaveLoad::SaveString(kPlaygroundRecord, Playground().ToJson());
}

bool DO::SaveCampaignAndPlayer() {
    return SaveCampaignAndPlayer(Campaign());
}

bool DO::SaveCampaignAndPlayer(const CampaignModel& campaign) {
    return SaveLoad::SaveStrings(
        {{kCampaignRecord, campaign.ToJson()}, {kPlayerRecord, Player().ToJson()}});
}

void DO::NewCampaign() {
    SaveLoad::DeleteString(kCampaignRecord);
    _campaignData = CampaignModel{};
}

void DO::NewPlayer() {
    SaveLoad::DeleteString(kPlayerRecord);
    _playerData = PlayerModel{};
}

void DO::ReLoadCampaign() {
    _campaignData.reset();
}

void DO::Reset() {
    _campaignData.reset();
    _playgroundData.reset();
    _playerData.reset();
}

}  // namespace deadlanes
