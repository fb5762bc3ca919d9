/*
 * Keeps each record as a text file in the data folder, enciphering it on saving and deciphering it
 * on loading while encryption is on. The calls that need a path or the key first pass through
 * EnsureInitialized, which prepares the shared static state once. Saving reports failure by
 * returning false, while loading throws, so a caller can tell an absent record from an unreadable
 * one and set the damaged file aside before the next save replaces it.
 */
#include "data/save_load.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "data/aes256.h"
#include "data/config.h"
#include "data/data_error.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string LocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

void SaveLoad::EnsureInitialized() {
    // The flag goes up before the work, so the clean-up of leftovers runs once until Reset. A key
    // assigned before first use is kept; an empty one is filled from Config.
    if (initialized_) return;
    initialized_ = true;
    filePath = engine::DataFolder();
    // Writes cut off by a crash in an earlier run leave their temporary files behind.
    if (int n = engine::RemoveLeftoverTemporaryFiles(filePath); n > 0)
        engine::Log::Info("SaveLoad: removed " + std::to_string(n) +
                          " unfinished save file(s) of an earlier run");
    if (encryptionKey.empty()) encryptionKey = Config::encryptionKey();
}

void SaveLoad::Reset() {
    initialized_ = false;
    filePath.clear();
    encryptionKey.clear();
    encryption = true;
    debug = false;
}

// The identifier is used as it stands: "Player" becomes Player.data in the data folder.
std::string SaveLoad::GetFilePath(const std::string& identify) {
    EnsureInitialized();
    return engine::JoinPath(engine::DataFolder(), identify + fileExt);
}

bool SaveLoad::SaveString(const std::string& identify, const std::string& content) {
    std::string path = GetFilePath(identify);
    if (debug) engine::Log::Info("SaveLoad Save " + identify + " to " + path);
    std::string text;
    try {
        // Enciphering comes before any write, so a DataError here leaves the file on disk
        // untouched.
        text = encryption ? Encrypt(content) : content;
    } catch (const DataError& e) {
        engine::Log::Error("Could not save " + identify + " to " + path + ": " + e.what());
        return false;
    }
    text += '\n';
    std::string error;
    if (!engine::WriteTextFileAtomic(path, text, &error)) {
        engine::Log::Error("Could not save " + identify + " to " + path + ": " + error +
                           " (the previous file is unchanged)");
        return false;
    }
    return true;
}

std::optional<std::string> SaveLoad::LoadRawString(const std::string& identify) {
    std::string path = GetFilePath(identify);
    if (debug) engine::Log::Info("SaveLoad Load " + identify + " From " + path);
    // Only a file that is truly absent means "no record"; one that exists but cannot be
    // reached (a folder without permission, an I/O error, a folder in its place) is an error.
    std::error_code ec;
    // This overload reports through ec instead of throwing. The not_found test has to come before
    // the test of ec, because a missing file may set ec as well and would then be taken for an
    // error. Links are followed, so a link to a regular file is accepted.
    auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (debug)
            engine::Log::Info("File not Exists " + path + " (no record yet: a fresh one is used)");
        return std::nullopt;
    }
    if (ec) throw StoreError("cannot read " + path + ": " + ec.message());
    if (status.type() != std::filesystem::file_type::regular)
        throw StoreError("cannot read " + path + ": it is not a file");
    std::string error;
    auto text = engine::ReadTextFile(path, &error);
    if (!text)
        throw StoreError("cannot read " + path + ": " + (error.empty() ? "read failed" : error));
    // substr shortens itself to the text, so a file of fewer than three bytes compares unequal and
    // is left alone.
    if (std::string_view(*text).substr(0, kBom.size()) == kBom) text->erase(0, kBom.size());
    return text;
}

std::optional<std::string> SaveLoad::LoadString(const std::string& identify) {
    auto text = LoadRawString(identify);
    if (text && encryption) return Decrypt(*text);
    return text;
}

bool SaveLoad::Exists(const std::string& identify) {
    return engine::FileExists(GetFilePath(identify));
}

void SaveLoad::DeleteString(const std::string& identify) {
    std::string path = GetFilePath(identify);
    if (engine::FileExists(path)) {
        if (!engine::DeleteFile(path)) engine::Log::Error("Could not delete " + path);
    } else if (debug) {
        engine::Log::Info("File not Exists " + path + " (nothing to delete)");
    }
}

std::string SaveLoad::Encrypt(const std::string& clearText) {
    EnsureInitialized();
    std::string result = AES256().Encrypt(clearText, encryptionKey);
    if (debug) {
        engine::Log::Info("Encrypt: " + clearText);
        engine::Log::Info("CipherText: " + result);
    }
    return result;
}

std::string SaveLoad::Decrypt(const std::string& cipherText) {
    EnsureInitialized();
    if (debug) engine::Log::Info("Decrypt: " + cipherText);
    std::string result = AES256().Decrypt(cipherText, encryptionKey);
    if (debug) engine::Log::Info("ClearText: " + result);
    return result;
}

std::optional<std::string> SaveLoad::SetAsideDamaged(const std::string& identify) {
    namespace fs = std::filesystem;
    std::string path = GetFilePath(identify);
    if (!engine::FileExists(path)) return std::nullopt;
    std::string base = path + ".damaged-" + LocalTimeStamp();
    std::string target = base;
    // Two files set aside within the same second get the same base name, so a number is added
    // until the name is free: the second ends in "-2", the third in "-3".
    for (int n = 2; engine::FileExists(target); ++n) target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (!ec) return target;
    // Renaming failed (odd file system): keep a copy of the text, the original stays in place.
    std::string error;
    auto text = engine::ReadTextFile(path, &error);
    // On this path the returned name is that of a copy, and the damaged file still exists under
    // its old name.
    if (text && engine::WriteTextFileAtomic(target, *text, &error)) return target;
    engine::Log::Error("Could not keep the damaged file " + path + " aside: " + ec.message());
    return std::nullopt;
}

}  // namespace deadlanes
