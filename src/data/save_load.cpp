/*
 * Stores each record as a file of its own in the data folder, by default enciphered, and can save
 * several of them as one step. Every public call that needs a path gets it from GetFilePath, which
 * also runs the one-time set-up, so a journal left by an earlier run is dealt with before the
 * first file is read or written. SaveStrings writes the journal, then the files, then deletes the
 * journal; FinishJournal replays whatever remains if that sequence is cut short. The flag
 * journalPending_ carries this between calls, and the single save and the delete look at it before
 * they touch a file.
 */
#include "data/save_load.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "data/data_error.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace {

// The UTF-8 byte-order mark; loading drops it if it stands at the very start of a file.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A file's state as the journal remembers it: "missing", "unreadable" or the MD5 of its text.
std::string FileState(const std::string& path) {
    // The sum is taken over the stored text, line break included, not over the deciphered record.
    // Anything that exists but isn't a regular file, such as a folder, counts as unreadable.
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return "missing";
    auto text = status.type() == std::filesystem::file_type::regular ? engine::ReadTextFile(path)
                                                                     : std::nullopt;
    if (!text) return "unreadable";
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (auto b : engine::crypto::Md5(*text)) {
        // High half first: the byte 0x3A becomes "3a".
        hex.push_back(kHex[b >> 4]);
        hex.push_back(kHex[b & 0x0F]);
    }
    return hex;
}

// A free name beside `path` for a kept copy: path + "." + tag + "-" + time (+ "-2", ...).
std::string KeptName(const std::string& path, const std::string& tag) {
    // With the tag "damaged", a first copy of Player.data ends in ".damaged-" and the time; a
    // second one within the same second gets "-2" after that, a third "-3".
    std::string base = path + "." + tag + "-" + engine::LocalTimeStamp();
    std::string target = base;
    for (int n = 2; std::filesystem::exists(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

std::string JournalPath() {
    return engine::JoinPath(engine::DataFolder(), SaveLoad::journalName);
}

}  // namespace

// Runs once until Reset is called. A key set beforehand wins, because Config is asked only when
// the key is empty.
void SaveLoad::EnsureInitialized() {
    if (initialized_) return;
    initialized_ = true;
    filePath = engine::DataFolder();
    // Writes cut off by a crash in an earlier run leave their temporary files behind.
    if (int n = engine::RemoveLeftoverTemporaryFiles(filePath); n > 0)
        engine::Log::Info("SaveLoad: removed " + std::to_string(n) +
                          " unfinished save file(s) of an earlier run");
    if (encryptionKey.empty()) encryptionKey = Config::encryptionKey();
    // Files written together by a run that stopped half-way are completed first.
    journalPending_ = engine::FileExists(JournalPath());
    // Replaying needs no key: the journal holds the texts just as they go into the files.
    if (journalPending_) FinishJournal();
}

// True means that no journal stands in the way any more, whether it was completed, dropped or set
// aside. False means that it is still there, because a file couldn't be written or the journal
// couldn't be deleted, and a later call may try again.
bool SaveLoad::FinishJournal() {
    const std::string journal = JournalPath();
    if (!engine::FileExists(journal)) {
        journalPending_ = false;
        return true;
    }
    struct Entry {
        std::string identify, before, after;
    };
    std::vector<Entry> entries;
    try {
        // A journal that can't be read becomes an empty text, which the parser rejects; a missing
        // member or one of the wrong type throws as well. All of these end in the catch below.
        auto doc = nlohmann::json::parse(engine::ReadTextFile(journal).value_or(""));
        for (const auto& f : doc.at("files"))
            entries.push_back({f.at("identify").get<std::string>(),
                               f.at("before").get<std::string>(),
                               f.at("after").get<std::string>()});
    } catch (const std::exception& e) {
        // Written whole or not at all, so only a hand can have damaged it: keep it for a look.
        std::string kept = KeptName(journal, "damaged");
        std::error_code ec;
        std::filesystem::rename(journal, kept, ec);
        engine::Log::Error("SaveLoad: the journal of unfinished saves " + journal +
                           " cannot be read (" + e.what() + "); it was kept as " + kept +
                           " and the save files are used as they are");
        journalPending_ = false;
        return true;
    }
    // Each file must still be as the journal left it, or already as it was to become; one that
    // has changed since was saved again later, and the journal is older than the files.
    std::vector<const Entry*> toWrite;
    // Suppose Player and Campaign were being saved and the run stopped between them. Player
    // already equals its "after" and is skipped; Campaign still matches its "before" and is put on
    // the list. Nothing is written until every entry has been judged.
    for (const Entry& e : entries) {
        std::string path = engine::JoinPath(engine::DataFolder(), e.identify + fileExt);
        std::string state = FileState(path);
        // Has to come before the check of the state: a file that was already written no longer
        // matches "before" and would look like one saved again later.
        if (engine::ReadTextFile(path) == e.after) continue;
        // A file without a readable text then and now (missing, or a folder in its place that
        // was cleared since) has not been saved again.
        auto textless = [](const std::string& s) { return s == "missing" || s == "unreadable"; };
        if (state != e.before && !(textless(state) && textless(e.before))) {
            engine::Log::Warning("SaveLoad: the journal of unfinished saves is older than " + path +
                                 ", which was saved again since; the files are used as they are");
            // Drops the entries already accepted too, since writing only some of them would mix
            // records of different saves. The journal itself is then deleted below.
            toWrite.clear();
            break;
        }
        // Points into entries, which must not grow or shrink from here on.
        toWrite.push_back(&e);
    }
    std::string error;
    for (const Entry* e : toWrite) {
        std::string path = engine::JoinPath(engine::DataFolder(), e->identify + fileExt);
        // Stopping half-way does no harm: on the next try the files already written equal their
        // "after" and are passed over.
        if (!engine::WriteTextFileAtomic(path, e->after, &error)) {
            engine::Log::Error("SaveLoad: could not complete the unfinished save of " + path +
                               ": " + error + " (tried again at the next save and the next start)");
            journalPending_ = true;
            return false;
        }
    }
    if (!toWrite.empty()) {
        std::string names;
        // Names every record of the journal, including those that were already in place.
        for (const Entry& e : entries) names += (names.empty() ? "" : " and ") + e.identify;
        engine::Log::Info("SaveLoad: completed the save of " + names +
                          " that an earlier run left unfinished");
    }
    // Comes last, so that a crash before this point leaves the journal to be replayed. If the
    // deletion fails, the next call finds all files up to date and only has to delete.
    journalPending_ = !engine::DeleteFile(journal);
    return !journalPending_;
}

// Touches no file. journalPending_ needs no clearing here, because the next set-up takes it afresh
// from the disk.
void SaveLoad::Reset() {
    initialized_ = false;
    filePath.clear();
    encryptionKey.clear();
    encryption = true;
    debug = false;
}

std::string SaveLoad::GetFilePath(const std::string& identify) {
    EnsureInitialized();
    // Uses the current data folder instead of filePath, so "Player" gives Player.data in whatever
    // folder is set now.
    return engine::JoinPath(engine::DataFolder(), identify + fileExt);
}

bool SaveLoad::SaveString(const std::string& identify, const std::string& content) {
    std::string path = GetFilePath(identify);
    // Were the journal left until after this write, it would find this file changed, count itself
    // as outdated and lose the other records it holds. The result isn't checked: this save goes
    // ahead even if the older one can't be completed.
    if (journalPending_) FinishJournal();  // the older save first, then this one over it
    if (debug) engine::Log::Info("SaveLoad Save " + identify + " to " + path);
    std::string text;
    try {
        // Done before the disk is touched, so a failure here leaves the old file as it was.
        text = encryption ? Encrypt(content) : content;
    } catch (const DataError& e) {
        engine::Log::Error("Could not save " + identify + " to " + path + ": " + e.what());
        return false;
    }
    // LoadRawString returns the text with this line break still on it.
    text += '\n';
    std::string error;
    if (!engine::WriteTextFileAtomic(path, text, &error)) {
        engine::Log::Error("Could not save " + identify + " to " + path + ": " + error +
                           " (the previous file is unchanged)");
        return false;
    }
    return true;
}

bool SaveLoad::SaveStrings(const std::vector<std::pair<std::string, std::string>>& contents) {
    EnsureInitialized();
    std::string names;
    for (const auto& [identify, content] : contents)
        names += (names.empty() ? "" : " and ") + identify;
    // The new journal would replace the old one under the same name, and the unfinished save would
    // be lost with it; so this save is refused instead.
    if (journalPending_ && !FinishJournal()) {
        engine::Log::Error("Could not save " + names +
                           ": an earlier save could not be completed (see above); the files are "
                           "unchanged");
        return false;
    }
    nlohmann::json files = nlohmann::json::array();
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [identify, content] : contents) {
        std::string text;
        try {
            text = (encryption ? Encrypt(content) : content) + '\n';
        } catch (const DataError& e) {
            engine::Log::Error("Could not save " + names + ": " + e.what() +
                               " (the files are unchanged)");
            return false;
        }
        std::string path = GetFilePath(identify);
        if (debug) engine::Log::Info("SaveLoad Save " + identify + " to " + path);
        // "before" must be taken while the old file is still in place. "after" includes the line
        // break, since FinishJournal compares it with the whole file. The text is copied here and
        // only then moved into texts.
        files.push_back({{"identify", identify}, {"before", FileState(path)}, {"after", text}});
        texts.emplace_back(path, std::move(text));
    }
    std::string error;
    const std::string journal = JournalPath();
    // The turning point: if this write fails, nothing has changed; once it succeeds, the save can
    // be completed from the journal alone.
    if (!engine::WriteTextFileAtomic(journal, nlohmann::json{{"files", files}}.dump() + "\n",
                                     &error)) {
        engine::Log::Error("Could not save " + names + " to " + engine::DataFolder() + ": " +
                           error + " (the files are unchanged)");
        return false;
    }
    for (const auto& [path, text] : texts) {
        // The caller gets false although the new texts may still reach the files later, through
        // the journal.
        if (!engine::WriteTextFileAtomic(path, text, &error)) {
            journalPending_ = true;
            engine::Log::Error("Could not save " + path + ": " + error + "; " + journal +
                               " keeps the save of " + names +
                               ", completed at the next save or the next start");
            return false;
        }
    }
    // A failed deletion still counts as success, because every file already holds its new text;
    // the flag makes the next save clear the journal away.
    journalPending_ = !engine::DeleteFile(journal);
    return true;
}

std::optional<std::string> SaveLoad::LoadRawString(const std::string& identify) {
    std::string path = GetFilePath(identify);
    if (debug) engine::Log::Info("SaveLoad Load " + identify + " From " + path);
    // Only a file that is truly absent means "no record"; one that exists but cannot be
    // reached (a folder without permission, an I/O error, a folder in its place) is an error.
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // Tested before ec, because a missing file may set the error code as well and would then be
    // reported as a read error.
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
    // Without this, the three bytes would be handed to Decrypt as part of the cipher text. A text
    // shorter than the mark simply doesn't match.
    if (std::string_view(*text).substr(0, kBom.size()) == kBom) text->erase(0, kBom.size());
    return text;
}

std::optional<std::string> SaveLoad::LoadString(const std::string& identify) {
    auto text = LoadRawString(identify);
    // An empty file isn't "no record": its empty text still goes to Decrypt. With encryption off,
    // the text comes back as stored.
    if (text && encryption) return Decrypt(*text);
    return text;
}

bool SaveLoad::Exists(const std::string& identify) {
    return engine::FileExists(GetFilePath(identify));
}

void SaveLoad::DeleteString(const std::string& identify) {
    std::string path = GetFilePath(identify);
    // A journal that recorded this file as missing would otherwise take the deleted file for one
    // not yet written and bring it back.
    if (journalPending_) FinishJournal();
    if (engine::FileExists(path)) {
        if (!engine::DeleteFile(path)) engine::Log::Error("Could not delete " + path);
    } else if (debug) {
        engine::Log::Info("File not Exists " + path + " (nothing to delete)");
    }
}

std::string SaveLoad::Encrypt(const std::string& clearText) {
    // Needed because a caller may come here first, before any path has been asked for and so
    // before the key has been taken.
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
    // Uses the key held now, so text written under another key can't be read until that one is set
    // again.
    std::string result = AES256().Decrypt(cipherText, encryptionKey);
    if (debug) engine::Log::Info("ClearText: " + result);
    return result;
}

std::optional<std::string> SaveLoad::SetAsideDamaged(const std::string& identify) {
    namespace fs = std::filesystem;
    std::string path = GetFilePath(identify);
    // No file, nothing to keep: this case returns nullopt without a log line.
    if (!engine::FileExists(path)) return std::nullopt;
    std::string target = KeptName(path, "damaged");
    std::error_code ec;
    fs::rename(path, target, ec);
    if (!ec) return target;
    // Renaming failed (odd file system): keep a copy of the text, the original stays in place.
    std::string error;
    auto text = engine::ReadTextFile(path, &error);
    // Here the damaged file still stands under its own name and the next save replaces it; the
    // copy is what survives.
    if (text && engine::WriteTextFileAtomic(target, *text, &error)) return target;
    engine::Log::Error("Could not keep the damaged file " + path + " aside: " + ec.message());
    return std::nullopt;
}

std::optional<std::string> SaveLoad::KeepCopy(const std::string& identify, const std::string& tag,
                                              std::string* error) {
    std::string path = GetFilePath(identify);
    std::string why;
    // Copies the stored text without deciphering it, so a copy can be made even of a file that
    // Decrypt would reject.
    auto text = engine::ReadTextFile(path, &why);
    if (!text) {
        if (error) *error = path + " cannot be read" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    std::string target = KeptName(path, tag);
    if (!engine::WriteTextFileAtomic(target, *text, &why)) {
        if (error) *error = "cannot write " + target + ": " + why;
        return std::nullopt;
    }
    return target;
}

}  // namespace deadlanes
