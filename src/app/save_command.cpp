/*
 * Lets a user look at, copy out and replace the game's saved records from the command line. The
 * words are checked first, for the verb, their count and the record's name, and then the verb's
 * own branch does the work. Showing and exporting read the stored text through a shared loader,
 * while importing passes the file through the record's own model before anything is stored.
 * Results go to one stream and messages to the other; the exit code is 0 for success, 2 for a
 * malformed command and 1 for other failures.
 */
#include "app/save_command.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/campaign_model.h"
#include "data/data_error.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/save_load.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"

namespace deadlanes {
namespace {

constexpr const char* kUsage =
    "usage: deadlanes save show NAME | save export NAME FILE | save import NAME FILE | save path\n"
    "       NAME is Player, Campaign or Playground";

// Ignores case and returns the one spelling the rest of the code compares against: PLAYER becomes
// Player.
std::optional<std::string> RecordName(const std::string& word) {
    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "player") return "Player";
    if (lower == "campaign") return "Campaign";
    if (lower == "playground") return "Playground";
    return std::nullopt;
}

// The record as the game itself writes it: every member in declaration order, defaults for the
// ones the text leaves out. Throws RecordError when the text is not that record's JSON; nullopt
// when it holds no record (empty or null).
std::optional<std::string> AsRecord(const std::string& name, const std::string& json) {
    // A generic lambda, because the three models are separate types that share just the null test
    // and ToJson.
    auto write = [](const auto& record) -> std::optional<std::string> {
        if (!record) return std::nullopt;
        return record->ToJson();
    };
    if (name == "Player") return write(PlayerModel::FromJson(json));
    if (name == "Campaign") return write(CampaignModel::FromJson(json));
    // Any other name is treated as Playground, so the name must come from RecordName.
    return write(PlaygroundModel::FromJson(json));
}

// Members of the imported object that the record does not have (they are dropped).
std::vector<std::string> UnknownMembers(const std::string& given, const std::string& written) {
    std::vector<std::string> unknown;
    try {
        auto in = nlohmann::ordered_json::parse(given);
        auto known = nlohmann::ordered_json::parse(written);
        if (!in.is_object()) return unknown;
        for (const auto& [key, value] : in.items())
            if (!known.contains(key)) unknown.push_back(key);
    } catch (const std::exception&) {
    }
    return unknown;
}

std::string Pretty(const std::string& json) {
    try {
        // Invalid UTF-8 is replaced in the output; by default dump would throw on it.
        return nlohmann::ordered_json::parse(json).dump(
            2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
        return json;  // not JSON: show it as it is
    }
}

// The deciphered text of the record, or nullopt after one line on err.
std::optional<std::string> Load(const std::string& name, std::ostream& err) {
    std::string path = SaveLoad::GetFilePath(name);
    try {
        auto text = SaveLoad::LoadString(name);
        if (!text) {
            err << "There is no " << name << " save: " << path << " does not exist.\n";
            return std::nullopt;
        }
        return text;
    } catch (const StoreError& e) {
        err << "The " << name << " save cannot be read: " << e.what()
            << " (check the file's permissions and the disk).\n";
        return std::nullopt;
    } catch (const std::exception& e) {
        err << path << " cannot be deciphered: " << e.what() << "\n";
        return std::nullopt;
    }
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = argsIn;
    // The leading word is optional: "save show Player" and "show Player" both leave two words.
    if (!args.empty() && args.front() == "save") args.erase(args.begin());
    if (args.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    // This refers into args, so args must not change from here on.
    const std::string& verb = args[0];
    // The word count includes the verb itself; 0 marks an unknown verb.
    std::size_t wanted = verb == "path"                           ? 1
                         : verb == "show"                         ? 2
                         : (verb == "export" || verb == "import") ? 3
                                                                  : 0;
    if (wanted == 0) {
        err << "Unknown save command \"" << verb << "\".\n" << kUsage << "\n";
        return 2;
    }
    if (args.size() != wanted) {
        err << kUsage << "\n";
        return 2;
    }
    // Handled before the record name is looked up, because this verb has no second word to read.
    if (verb == "path") {
        out << engine::DataFolder() << "\n";
        return 0;
    }
    auto name = RecordName(args[1]);
    if (!name) {
        err << "Unknown record \"" << args[1] << "\": use Player, Campaign or Playground.\n";
        return 1;
    }

    if (verb == "show") {
        auto text = Load(*name, err);
        if (!text) return 1;
        out << Pretty(*text) << "\n";
        return 0;
    }
    const std::string& file = args[2];
    if (verb == "export") {
        auto text = Load(*name, err);
        if (!text) return 1;
        std::string error;
        // The stored text goes out as it is, plus a newline, without passing through the model or
        // the indenting that show uses.
        if (!engine::WriteTextFileAtomic(file, *text + "\n", &error)) {
            err << "Cannot write " << file << ": " << error << "\n";
            return 1;
        }
        return 0;
    }

    // import
    std::string error;
    auto text = engine::ReadTextFile(file, &error);
    if (!text) {
        err << "Cannot read " << file << (error.empty() ? "" : ": " + error) << "\n";
        return 1;
    }
    // Some editors put a UTF-8 byte order mark before the text, and its three bytes are not JSON.
    // Searching backwards from position 0 tests the start alone.
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    std::optional<std::string> record;
    try {
        // All checks on the content come before the save, so a rejected file leaves the stored
        // record untouched.
        record = AsRecord(*name, *text);
        if (!record) {
            err << file << " holds no " << *name
                << " record (empty or null); nothing was written.\n";
            return 1;
        }
    } catch (const std::exception& e) {
        err << file << " is not a valid " << *name << " record: " << e.what()
            << "; nothing was written.\n";
        return 1;
    }
    // Dropped members give a warning but do not stop the import.
    if (auto unknown = UnknownMembers(*text, *record); !unknown.empty()) {
        std::string names;
        for (const auto& key : unknown) names += (names.empty() ? "" : ", ") + key;
        err << "warning: " << file << ": the " << *name << " record has no member"
            << (unknown.size() == 1 ? " " : "s ") << names << "; dropped.\n";
    }
    // Stores the model's rewritten text, not the file's, so omitted members get their defaults and
    // unknown ones disappear.
    if (!SaveLoad::SaveString(*name, *record)) {
        err << "Cannot write " << SaveLoad::GetFilePath(*name) << " (see the log above).\n";
        return 1;
    }
    return 0;
}

// Binds the command to the console; the other overload takes its streams from the caller, so
// output can be captured.
int RunSaveCommand(const std::vector<std::string>& args) {
    return RunSaveCommand(args, std::cout, std::cerr);
}

}  // namespace deadlanes
