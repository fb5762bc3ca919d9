#include "data/do.h"

#include <exception>
#include <string>

#include "data/data_error.h"
#include "data/save_load.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace {

// Reads a campaign or playground record. A file that cannot be deciphered or parsed is moved
// aside so the next save does not destroy what might still be recovered from it.
template <class R>
std::optional<R> LoadOrSetAside(const char* identify) {
    try {
        auto text = SaveLoad::LoadString(identify);
        if (!text) return std::nullopt;
        return R::FromJson(*text);
    } catch (const DataError& e) {
        std::string path = SaveLoad::GetFilePath(identify);
        auto kept = SaveLoad::SetAsideDamaged(identify);
        engine::Log::Error(
            std::string(identify) + " data load failed: " + path + " cannot be read: " + e.what() +
            ". " +
            (kept ? "The damaged file was kept as " + *kept : std::string("It could not be kept")) +
            "; starting with a fresh record.");
        return std::nullopt;
    }
}

// The record in memory, read (or started fresh) on first use.
template <class R>
R& LoadOnce(std::optional<R>& record, const char* identify) {
    if (!record) record.emplace(LoadOrSetAside<R>(identify).value_or(R{}));
    return *record;
}

}  // namespace

PlayerModel& DO::Player() {
    if (_playerData) return *_playerData;
    try {
        auto text = SaveLoad::LoadString("Player");
        if (text) {
            if (auto record = PlayerModel::FromJson(*text)) _playerData.emplace(std::move(*record));
        }
    } catch (const std::exception& e) {
        // One line: what failed, why, and what the game does about it.
        engine::Log::Error("Player data load failed. " + SaveLoad::GetFilePath("Player") + ": " +
                           e.what() + "; the game goes on with a fresh player record");
    }
    if (!_playerData) _playerData.emplace();
    return *_playerData;
}

CampaignModel& DO::Campaign() {
    return LoadOnce(_campaignData, "Campaign");
}

PlaygroundModel& DO::Playground() {
    return LoadOnce(_playgroundData, "Playground");
}

void DO::NewCampaign() {
    SaveLoad::DeleteString("Campaign");
    _campaignData = CampaignModel{};
}

void DO::NewPlayer() {
    SaveLoad::DeleteString("Player");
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
