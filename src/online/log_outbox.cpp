/*
 * Keeps the waiting day logs in one in-memory state that mirrors the outbox file. The calls that
 * read or change the logs begin with Load, which reads the file once per data folder; changes are
 * then made in memory and Save writes the whole state back. New logs are appended, so the front of
 * the list is the oldest and is what Trim takes. Logs that leave unsent go through WriteRejected
 * first.
 */
#include "online/log_outbox.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace deadlanes {
namespace {

// Campaigns whose last settled day is remembered; the oldest is forgotten beyond this.
constexpr std::size_t kSettledCampaigns = 64;

struct State {
    bool loaded = false;
    std::string folder;  // the data folder the entries were read from
    // Kept above the ids read or handed out, so that two waiting logs do not share one: a file
    // with ids 4 and 9 makes the next id 10. An empty outbox starts at 1 again after a restart.
    long long nextId = 1;
    std::vector<LogOutbox::Entry> entries;
    std::vector<std::pair<std::string, int>> settled;  // campaign, last settled day; oldest first
    bool fullWarned = false;                           // once per start
    bool writeWarned = false;                          // once per start
};

State& S() {
    static State s;
    return s;
}

nlohmann::json EntryJson(const LogOutbox::Entry& e) {
    nlohmann::json j{{"id", e.id}, {"data", e.data}};
    // Without a campaign both fields are left out, and Load turns their absence back into "" and
    // 0.
    if (!e.campaign.empty()) {
        j["campaign"] = e.campaign;
        j["day"] = e.day;
    }
    return j;
}

// A file that cannot be read as an outbox is moved aside, so nothing in it is lost.
void SetAside(const std::string& path, const std::string& why) {
    std::string aside = path + ".damaged";
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    engine::Log::Warning("outbox: " + path + " " + why +
                         (ec ? "; it is left as it is" : "; moved to " + aside) +
                         " and a new outbox started");
}

// Writes logs that leave the outbox unsent to a new file of "rejected/"; its path, or nullopt
// with the reason.
std::optional<std::string> WriteRejected(const std::vector<LogOutbox::Entry>& list,
                                         const std::string& reason, const std::string& tag,
                                         std::string* error) {
    std::string folder = LogOutbox::RejectedFolder();
    if (!engine::MakeDirectories(folder)) {
        if (error) *error = "cannot create the folder " + folder;
        return std::nullopt;
    }
    nlohmann::json j{{"reason", reason}, {"entries", nlohmann::json::array()}};
    for (const auto& e : list) j["entries"].push_back(EntryJson(e));
    std::string base = engine::JoinPath(folder, engine::LocalTimeStamp() + "-" + tag);
    std::string path = base + ".json";
    // A name already in use gets "-2", then "-3" and so on, so logs set aside under the same stamp
    // and tag do not overwrite each other.
    for (int n = 2; engine::FileExists(path); ++n) path = base + "-" + std::to_string(n) + ".json";
    if (!engine::WriteTextFileAtomic(path, j.dump(1), error)) return std::nullopt;
    return path;
}

// A caller that passes error gets the reason and must report it itself; without it the failure is
// logged once per start. A failed write leaves the state in memory as it was, so the next Save
// that succeeds writes everything.
bool Save(std::string* error = nullptr) {
    State& s = S();
    nlohmann::json j;
    j["entries"] = nlohmann::json::array();
    for (auto& e : s.entries) j["entries"].push_back(EntryJson(e));
    j["settled"] = nlohmann::json::object();
    for (auto& [campaign, day] : s.settled) j["settled"][campaign] = day;
    std::string why;
    if (engine::WriteTextFileAtomic(LogOutbox::FilePath(), j.dump(1), &why)) return true;
    if (error) {
        *error = why;
    } else if (!s.writeWarned) {
        s.writeWarned = true;
        engine::Log::Warning("outbox: could not write " + LogOutbox::FilePath() + ": " + why +
                             "; the day logs wait in memory and the file is written again with "
                             "the next change");
    }
    return false;
}

// Moves the oldest logs out while the outbox holds more than `keep`; one warning per start.
void Trim(std::size_t keep) {
    State& s = S();
    if (s.entries.size() <= keep) return;
    // With 32 logs and keep at 30, cut points at index 2: the first two are copied out and erased,
    // and the other 30 stay in order.
    auto cut = s.entries.begin() + static_cast<std::ptrdiff_t>(s.entries.size() - keep);
    std::vector<LogOutbox::Entry> dropped(s.entries.begin(), cut);
    std::string reason = "the outbox was full (" + std::to_string(LogOutbox::maxEntries()) +
                         " logs, the setting apiOutboxMax)";
    std::string error;
    auto path = WriteRejected(dropped, reason, "outbox-full", &error);
    if (!s.fullWarned) {
        s.fullWarned = true;
        engine::Log::Warning(
            "outbox: full (" + std::to_string(LogOutbox::maxEntries()) +
            " logs, the setting "
            "apiOutboxMax); the oldest " +
            std::to_string(dropped.size()) + " day log(s) " +
            (path ? "are moved to " + *path + " and are not sent"
                  : "are dropped, since they could not be kept aside (" + error + ")"));
    }
    // Erased even when the file in the rejected folder could not be written, so the limit holds on
    // a full disk too. Trim does not save; its callers do.
    s.entries.erase(s.entries.begin(), cut);
}

// Moves the campaign to the end of the list with the higher of the two days, so a late, older log
// cannot lower it: day 5 settled after day 7 leaves 7.
void NoteSettled(const std::string& campaign, int day) {
    if (campaign.empty()) return;
    auto& list = S().settled;
    int last = day;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->first == campaign) {
            last = std::max(last, it->second);
            list.erase(it);
            break;
        }
    list.emplace_back(campaign, last);
    if (list.size() > kSettledCampaigns) list.erase(list.begin());
}

void Load() {
    State& s = S();
    std::string folder = engine::DataFolder();
    if (s.loaded && s.folder == folder) return;
    // The warning flags survive a change of data folder, so the same warning is not repeated in
    // one run. After Reset, loaded is false and they start afresh.
    bool fullWarned = s.loaded && s.fullWarned, writeWarned = s.loaded && s.writeWarned;
    s = State{};
    // Set before the file is read, so a missing or damaged outbox is not read again on each call.
    s.loaded = true;
    s.folder = folder;
    s.fullWarned = fullWarned;
    s.writeWarned = writeWarned;
    std::string path = LogOutbox::FilePath();
    std::string error;
    std::optional<std::string> text = engine::ReadTextFile(path, &error);
    if (!text) return;  // no outbox yet
    try {
        auto j = nlohmann::json::parse(*text);
        if (!j.is_object() || !j.contains("entries") || !j["entries"].is_array())
            throw std::runtime_error("has no \"entries\" list");
        for (auto& e : j["entries"]) {
            if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() ||
                !e.contains("data") || !e["data"].is_string())
                throw std::runtime_error("has an entry without a whole-number id and a text data");
            LogOutbox::Entry entry{e["id"].get<long long>(), e["data"].get<std::string>(), "", 0};
            // Campaign and day count only as a pair. An entry with one of them missing or of the
            // wrong type is still kept, as a log of no known campaign.
            if (e.contains("campaign") && e["campaign"].is_string() && e.contains("day") &&
                e["day"].is_number_integer()) {
                entry.campaign = e["campaign"].get<std::string>();
                entry.day = e["day"].get<int>();
            }
            s.nextId = std::max(s.nextId, entry.id + 1);
            s.entries.push_back(std::move(entry));
        }
        if (j.contains("settled") && j["settled"].is_object())
            for (auto& [campaign, day] : j["settled"].items())
                if (day.is_number_integer()) NoteSettled(campaign, day.get<int>());
    } catch (const std::exception& ex) {
        // One bad entry discards those read before it, so the state comes either from a whole
        // readable file or from none. A parse error ends here as well.
        s.entries.clear();
        s.settled.clear();
        s.nextId = 1;
        SetAside(path, std::string("cannot be read (") + ex.what() + ")");
        return;
    }
    // Reached when the setting was lowered or a longer file was put in place. Saving at once keeps
    // the next start from moving the same logs out again.
    if (s.entries.size() > LogOutbox::maxEntries()) {
        Trim(LogOutbox::maxEntries());
        Save();
    }
}

}  // namespace

std::string LogOutbox::FilePath() {
    return engine::JoinPath(engine::DataFolder(), fileName);
}

std::string LogOutbox::RejectedFolder() {
    return engine::JoinPath(engine::DataFolder(), rejectedFolder);
}

std::size_t LogOutbox::maxEntries() {
    int n = engine::Settings::GetInt("apiOutboxMax", 30);
    // At least 1, so that maxEntries() - 1 in Add cannot wrap round to a huge unsigned number.
    return n < 1 ? 1 : static_cast<std::size_t>(n);
}

long long LogOutbox::Add(const std::string& data, const std::string& campaign, int day,
                         std::string* error) {
    Load();
    State& s = S();
    // Room is made before the new log is appended, so the new one is not the one moved out. With a
    // limit of 30, 29 are kept; with a limit of 1, none.
    Trim(maxEntries() - 1);
    long long id = s.nextId++;
    s.entries.push_back({id, data, campaign, day});
    std::string why;
    // Save is given a place for the reason even when the caller passed none, which keeps it from
    // logging. On success *error is left untouched.
    if (!Save(&why) && error) *error = why;
    return id;
}

void LogOutbox::Remove(long long id) {
    Load();
    State& s = S();
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [id](const Entry& e) { return e.id == id; });
    if (it == s.entries.end()) return;
    // Noted before the erase, which ends the life of the iterator. A single Save then writes both
    // changes, so the file does not show the day as neither waiting nor settled.
    NoteSettled(it->campaign, it->day);
    s.entries.erase(it);
    Save();
}

std::optional<std::string> LogOutbox::Reject(long long id, const std::string& reason) {
    Load();
    State& s = S();
    auto it = std::find_if(s.entries.begin(), s.entries.end(),
                           [id](const Entry& e) { return e.id == id; });
    if (it == s.entries.end()) return std::nullopt;
    std::string error;
    // The copy is written before the log leaves the outbox: if the game stops in between, the log
    // is in both places rather than in neither.
    auto path = WriteRejected({*it}, reason, "log" + std::to_string(id), &error);
    if (!path) {
        engine::Log::Warning("outbox: a refused day log could not be kept aside in " +
                             RejectedFolder() + " (" + error + "); it stays in the outbox");
        return std::nullopt;
    }
    NoteSettled(it->campaign, it->day);
    s.entries.erase(it);
    Save();
    return path;
}

// Returns a copy, so a caller can go through it while calling Remove or Reject.
std::vector<LogOutbox::Entry> LogOutbox::Entries() {
    Load();
    return S().entries;
}

bool LogOutbox::Knows(const std::string& campaign, int day) {
    Load();
    for (const auto& e : S().entries)
        if (e.campaign == campaign && e.day == day) return true;
    for (const auto& [c, last] : S().settled)
        if (c == campaign) return day <= last;
    return false;
}

// Logs that wait in memory because their write failed are forgotten as well.
void LogOutbox::Reset() {
    S() = State{};
}

}  // namespace deadlanes
