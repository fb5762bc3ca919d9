/*
 * Keeps the text of a player file that yields no record and lets the player choose between a fresh
 * start and a problem report. The component's hooks and buttons call the free functions, which
 * share a single preferences entry. Its presence alone is the waiting state: the check writes it,
 * the message and the report link read it, and accepting the reset deletes it.
 */
#include "data/player_data_checker.h"

#include <exception>
#include <optional>

#include "data/config.h"
#include "data/do.h"
#include "data/player_model.h"
#include "data/record_file.h"
#include "data/save_load.h"
#include "engine/core/game_object.h"
#include "engine/platform/app_services.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"

namespace deadlanes {

namespace player_data_check {

bool KeepUnreadablePlayerData() {
    RecordRead<PlayerModel> read = ReadRecordFile<PlayerModel>(DO::kPlayerRecord);
    if (read.state == RecordState::Missing || read.state == RecordState::Whole) return false;
    engine::Log::Warning(
        "The player file " + SaveLoad::GetFilePath(DO::kPlayerRecord) +
        (read.state == RecordState::Damaged ? " is damaged: " : " cannot be read: ") +
        read.problem + "; its text is kept for a problem report.");
    // Stays empty when the disk read throws or finds nothing. The key is written even then, so
    // HasCrashedPlayerData is true and the message still shows.
    std::string raw;
    try {
        raw = SaveLoad::LoadRawString(DO::kPlayerRecord).value_or("");
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The player file cannot be read from disk: ") + e.what());
    }
    engine::Prefs::SetString(kCrashedPlayerDataKey, raw);
    engine::Prefs::Save();
    return true;
}

bool HasCrashedPlayerData() {
    return engine::Prefs::HasKey(kCrashedPlayerDataKey);
}

void AcceptReset() {
    engine::Prefs::DeleteKey(kCrashedPlayerDataKey);
    engine::Prefs::Save();
}

std::string ReportUrl() {
    // Escaping keeps characters such as &, + and = in either value from being read as part of the
    // link's own syntax.
    return Config::urlReport() + "?d=" + engine::UrlEscape(engine::OperatingSystemDescription()) +
           "&s=" + engine::UrlEscape(engine::Prefs::GetString(kCrashedPlayerDataKey));
}

void ReportCase() {
    engine::OpenURL(ReportUrl());
}

}  // namespace player_data_check

DL_REGISTER_COMPONENT(PlayerDataChecker, void)

void PlayerDataChecker::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("messageUI", messageUI);
}

void PlayerDataChecker::RegisterMethods(engine::MethodTable<PlayerDataChecker>& m) {
    m.Add("AccpetReset", &PlayerDataChecker::AccpetReset);
    m.Add("ReportCase", &PlayerDataChecker::ReportCase);
}

void PlayerDataChecker::ShowMessage(bool show) {
    if (engine::GameObject* ui = messageUI.get()) ui->SetActive(show);
}

void PlayerDataChecker::OnCreated() {
    ShowMessage(false);
    player_data_check::KeepUnreadablePlayerData();
}

void PlayerDataChecker::OnStarted() {
    // Tests the key, not the result of the check in OnCreated: a text kept on an earlier start
    // brings the message up even if the file is whole by now.
    if (player_data_check::HasCrashedPlayerData()) ShowMessage(true);
}

void PlayerDataChecker::AccpetReset() {
    player_data_check::AcceptReset();
    ShowMessage(false);
}

void PlayerDataChecker::ReportCase() {
    player_data_check::ReportCase();
}

}  // namespace deadlanes
