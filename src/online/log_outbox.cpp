/*
 * Keeps the waiting logs in memory and mirrors them to a JSON file. Add, Remove and Entries call
 * Load first, which reads the file once per data folder, and a change is followed by Save, which
 * writes the whole list. New logs join at the back and the limit drops them from the front, so the
 * list stays in order of arrival.
 */
#include "online/log_outbox.h"

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace deadlanes {
namespace {

struct State {
    bool loaded = false;
    std::string folder;  // the data folder the entries were read from
    long long nextId = 1;
    std::vector<LogOutbox::Entry> entries;
};

State& S() {
    static State s;
    return s;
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

void Load() {
    State& s = S();
    std::string folder = engine::DataFolder();
    // A changed data folder counts as not loaded, so that entries of one folder are not written to
    // the file of another.
    if (s.loaded && s.folder == folder) return;
    s = State{};
    s.loaded = true;
    s.folder = folder;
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
            LogOutbox::Entry entry{e["id"].get<long long>(), e["data"].get<std::string>()};
            // Stays above the ids read, whatever their order: 3, 7, 5 leaves 8.
            s.nextId = std::max(s.nextId, entry.id + 1);
            s.entries.push_back(std::move(entry));
        }
    } catch (const std::exception& ex) {
        // One bad entry rejects the whole file, so the good ones read before it are cleared too.
        s.entries.clear();
        s.nextId = 1;
        SetAside(path, std::string("cannot be read (") + ex.what() + ")");
    }
}

bool Save() {
    State& s = S();
    nlohmann::json j;
    j["entries"] = nlohmann::json::array();
    for (auto& e : s.entries) j["entries"].push_back({{"id", e.id}, {"data", e.data}});
    std::string error;
    if (!engine::WriteTextFileAtomic(LogOutbox::FilePath(), j.dump(1), &error)) {
        engine::Log::Warning("outbox: could not write " + LogOutbox::FilePath() + ": " + error);
        return false;
    }
    return true;
}

}  // namespace

std::string LogOutbox::FilePath() {
    return engine::JoinPath(engine::DataFolder(), fileName);
}

std::size_t LogOutbox::maxEntries() {
    int n = engine::Settings::GetInt("apiOutboxMax", 30);
    // At least 1: with a limit of 0 the loop in Add would not stop at an empty list and would
    // erase from it.
    return n < 1 ? 1 : static_cast<std::size_t>(n);
}

long long LogOutbox::Add(const std::string& data) {
    Load();
    State& s = S();
    // A loop, since the limit may be lower than when the file was written: 30 logs under a limit
    // of 10 lose 21, which leaves 9 and room for the new one.
    while (s.entries.size() >= maxEntries()) {
        engine::Log::Warning("outbox: full (" + std::to_string(maxEntries()) +
                             " logs); the oldest day log is dropped");
        s.entries.erase(s.entries.begin());
    }
    long long id = s.nextId++;
    s.entries.push_back({id, data});
    Save();
    return id;
}

void LogOutbox::Remove(long long id) {
    Load();
    State& s = S();
    auto before = s.entries.size();
    std::erase_if(s.entries, [id](const Entry& e) { return e.id == id; });
    // An unknown id, such as that of a log Add has dropped meanwhile, causes no write.
    if (s.entries.size() != before) Save();
}

// The result is a copy, so a caller may add or remove logs while going through it.
std::vector<LogOutbox::Entry> LogOutbox::Entries() {
    Load();
    return S().entries;
}

void LogOutbox::Reset() {
    S() = State{};
}

}  // namespace deadlanes
