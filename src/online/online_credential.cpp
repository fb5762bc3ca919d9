/*
 * Keeps one credential record in a small JSON file. Keep replaces the whole record, so a
 * credential for another server or player takes the place of the former one, and For gives it out
 * when both the endpoint and the player match exactly.
 */
#include "online/online_credential.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"

namespace deadlanes {

std::string OnlineCredential::FilePath() {
    return engine::JoinPath(engine::DataFolder(), fileName);
}

std::string OnlineCredential::For(const std::string& endpoint, const std::string& playerGuid) {
    std::optional<std::string> text = engine::ReadTextFile(FilePath());
    if (!text) return "";
    // With exceptions turned off, broken text parses to a discarded value, which is no object and
    // so counts as no credential.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object() || j.value("endpoint", "") != endpoint ||
        j.value("playerGuid", "") != playerGuid)
        return "";
    auto c = j.find("credential");
    return c != j.end() && c->is_string() ? c->get<std::string>() : "";
}

bool OnlineCredential::Keep(const std::string& endpoint, const std::string& playerGuid,
                            const std::string& credential, std::string* error) {
    nlohmann::json j{
        {"endpoint", endpoint}, {"playerGuid", playerGuid}, {"credential", credential}};
    if (!engine::WriteTextFileAtomic(FilePath(), j.dump(1), error)) return false;
    std::error_code ec;
    // This form reports through ec instead of throwing; the result of Keep speaks for the write
    // alone.
    std::filesystem::permissions(
        FilePath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, ec);
    return true;
}

}  // namespace deadlanes
