/*
 * Carries out one save subcommand. The words are checked first, the record word is turned into the
 * record's own name, and that name picks the model type for the templated loader and checker. Show
 * and export read a record through Load and pass its text on. Import goes the other way: the
 * file's text must pass CheckImport and the save it replaces must have been copied before anything
 * is written over it. Helpers report a failure on the error stream themselves and return an empty
 * value, which the callers turn into exit code 1.
 */
#include "app/save_command.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/campaign_model.h"
#include "data/data_error.h"
#include "data/do.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "data/record_check.h"
#include "data/record_file.h"
#include "data/save_load.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"

namespace deadlanes {
namespace {

constexpr const char* kUsage =
    "usage: deadlanes save show NAME | save export NAME FILE | save import NAME FILE [--force] | "
    "save path\n"
    "       NAME is Player, Campaign or Playground";

// Accepts the word in any case and returns the constant that the functions below compare with.
// They rely on this: whatever is neither Player nor Campaign is handled there as Playground.
std::optional<std::string> RecordName(const std::string& word) {
    std::string lower = word;
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of a non-ASCII word can be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower == "player") return DO::kPlayerRecord;
    if (lower == "campaign") return DO::kCampaignRecord;
    if (lower == "playground") return DO::kPlaygroundRecord;
    return std::nullopt;
}

// A further record would need its own branch here, in Load and in CheckImport, or it would be
// taken for Playground.
const std::vector<std::string>& MemberNames(const std::string& name) {
    if (name == DO::kPlayerRecord) return PlayerModel::MemberNames();
    if (name == DO::kCampaignRecord) return CampaignModel::MemberNames();
    return PlaygroundModel::MemberNames();
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Lines joined into one: the first few, then how many more there are.
std::string Summary(const std::vector<std::string>& lines, const char* separator = "; ") {
    constexpr std::size_t kShown = 3;
    std::string out;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
        out += (i == 0 ? "" : separator) + lines[i];
    // Five lines a to e with the default separator give "a; b; c; and 2 more"; exactly three are
    // shown without a tail.
    if (lines.size() > kShown)
        out += separator + ("and " + std::to_string(lines.size() - kShown) + " more");
    return out;
}

std::string Pretty(const std::string& json) {
    try {
        // ordered_json keeps the members in the order of the text, where the plain json type would
        // sort them by name.
        return nlohmann::ordered_json::parse(json).dump(
            2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    } catch (const std::exception&) {
        return json;  // not JSON: show it as it is
    }
}

// The deciphered text of a record the game wrote, or nullopt after one line on err.
template <class R>
std::optional<std::string> LoadAs(const std::string& name, std::ostream& err) {
    std::string path = SaveLoad::GetFilePath(name);
    RecordRead<R> read = ReadRecordFile<R>(name);
    // Only a whole record returns its text; each other state prints its own line and falls out to
    // the nullopt below, so callers add no message.
    switch (read.state) {
        case RecordState::Whole:
            return read.text;
        case RecordState::Missing:
            err << "There is no " << name << " save: " << path << " does not exist.\n";
            break;
        case RecordState::Unreadable:
            err << "The " << name << " save cannot be read: " << read.problem
                << " (check the file's permissions and the disk).\n";
            break;
        case RecordState::Damaged:
            err << path << " is damaged: " << read.problem << ". At its next start the game keeps "
                << "it aside as " << name << ".data.damaged-<time> and begins a fresh record; "
                << "`deadlanes save import " << name << " FILE` puts a backup in its place.\n";
            break;
    }
    return std::nullopt;
}

std::optional<std::string> Load(const std::string& name, std::ostream& err) {
    if (name == DO::kPlayerRecord) return LoadAs<PlayerModel>(name, err);
    if (name == DO::kCampaignRecord) return LoadAs<CampaignModel>(name, err);
    return LoadAs<PlaygroundModel>(name, err);
}

// A record from elsewhere, checked for what the game could have written. Returns the record's
// JSON as the game writes it, or nullopt after one line on err (nothing is written then).
template <class R>
std::optional<std::string> CheckImport(const std::string& name, const std::string& file,
                                       const std::string& text, bool force, std::ostream& err) {
    std::optional<R> record;
    std::vector<std::string> present;
    // Text that cannot be read as this record throws, and an empty or null one gives no record.
    // Both are refused even with --force, as there is nothing to write. On success `present` names
    // the members found in the file.
    try {
        record = R::FromJson(text, &present);
    } catch (const std::exception& e) {
        err << file << " is not a valid " << name << " record: " << e.what()
            << "; nothing was written.\n";
        return std::nullopt;
    }
    if (!record) {
        err << file << " holds no " << name << " record (empty or null); nothing was written.\n";
        return std::nullopt;
    }
    // The file's members are split by whether this record has them: the known ones show that it is
    // the right kind of file, the unknown ones may betray another record or are dropped at the
    // end.
    const auto& own = MemberNames(name);
    std::vector<std::string> known, unknown;
    for (const auto& m : present) (Has(own, m) ? known : unknown).push_back(m);
    // Members that belong to another record: the file is that record's export.
    std::string lookalike;
    std::vector<std::string> foreign;
    // The other record that owns the most of the unknown members wins. If Campaign has two of them
    // and Playground one, the file is taken for a Campaign record. A tie stays with the record
    // tried first, and with no hits `foreign` stays empty. Names that this record has too do not
    // count, since only the unknown ones are looked up.
    for (const char* other : {DO::kPlayerRecord, DO::kCampaignRecord, DO::kPlaygroundRecord}) {
        if (other == name) continue;
        std::vector<std::string> hits;
        for (const auto& m : unknown)
            if (Has(MemberNames(other), m)) hits.push_back(m);
        if (hits.size() > foreign.size()) {
            foreign = std::move(hits);
            lookalike = other;
        }
    }
    const std::string orForce = " Add --force to import it anyway.\n";
    // This comes before the test for another record's members, so an export that shares no member
    // name with this record is refused here, with up to three of its members quoted.
    if (!force && known.empty()) {
        err << file << " holds no member of a " << name << " record"
            << (present.empty() ? "" : " (only " + Summary(present, ", ") + ")")
            << ", so it would replace the save by a fresh record; nothing was written." << orForce;
        return std::nullopt;
    }
    // One member of another record is enough to refuse, even beside known ones. With --force the
    // import goes on, and such members end up in the warning about dropped ones.
    if (!force && !foreign.empty()) {
        err << file << " looks like a " << lookalike << " record (it has " << Summary(foreign, ", ")
            << "), not a " << name << " record; nothing was written. Import it with `deadlanes "
            << "save import " << lookalike << " " << file << "`, or add --force.\n";
        return std::nullopt;
    }
    // The values are checked only now, when the file is known to be of the right kind or was
    // forced. The same list of problems is a refusal without --force and a warning with it.
    auto problems = CheckRecord(*record);
    if (!problems.empty()) {
        if (!force) {
            err << file << " holds a " << name
                << " record the game could not have written: " << Summary(problems)
                << "; nothing was written. Correct the file, or add --force "
                << "to import it as it is.\n";
            return std::nullopt;
        }
        err << "warning: " << file << ": imported with --force although " << Summary(problems)
            << ".\n";
    }
    // Unknown members that belong to no other record, such as a misspelt name, do not stop an
    // import by themselves; they are only reported.
    if (!unknown.empty()) {
        std::string names;
        for (const auto& key : unknown) names += (names.empty() ? "" : ", ") + key;
        err << "warning: " << file << ": the " << name << " record has no member"
            << (unknown.size() == 1 ? " " : "s ") << names << "; dropped.\n";
    }
    // The caller gets JSON made from the record, not the file's own text, so the members just
    // reported do not reach the save.
    return record->ToJson();
}

// The model type written out in these calls selects the template above; without it the same
// arguments would call this function again.
std::optional<std::string> CheckImport(const std::string& name, const std::string& file,
                                       const std::string& text, bool force, std::ostream& err) {
    if (name == DO::kPlayerRecord) return CheckImport<PlayerModel>(name, file, text, force, err);
    if (name == DO::kCampaignRecord)
        return CheckImport<CampaignModel>(name, file, text, force, err);
    return CheckImport<PlaygroundModel>(name, file, text, force, err);
}

// save export NAME FILE: the record's JSON, written whole.
int Export(const std::string& name, const std::string& file, std::ostream& err) {
    auto text = Load(name, err);
    if (!text) return 1;
    std::string error;
    // The newline ends the file's last line. JSON allows white space there, so it does not change
    // the record.
    if (!engine::WriteTextFileAtomic(file, *text + "\n", &error)) {
        err << "Cannot write " << file << ": " << error << "\n";
        return 1;
    }
    return 0;
}

// save import NAME FILE [--force]: the file checked as the record, the current save kept, then
// replaced.
int Import(const std::string& name, const std::string& file, bool force, std::ostream& out,
           std::ostream& err) {
    std::string error;
    auto text = engine::ReadTextFile(file, &error);
    if (!text) {
        err << "Cannot read " << file << (error.empty() ? "" : ": " + error) << "\n";
        return 1;
    }
    // Some editors put a UTF-8 byte order mark, these three bytes, before the text; it is cut off
    // so that the check starts at the JSON. Searching with rfind from position 0 looks at the
    // start of the text only.
    if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    auto record = CheckImport(name, file, *text, force, err);
    if (!record) return 1;
    // The save it replaces is kept, whatever it holds.
    const std::string path = SaveLoad::GetFilePath(name);
    std::optional<std::string> kept;
    // With no save there yet, `kept` stays empty, and the last message says "written" instead of
    // "replaced".
    if (std::filesystem::exists(path)) {
        // The copy has to be made before SaveString, which overwrites the save. If it fails the
        // import stops, so a save is not replaced without a copy of it.
        kept = SaveLoad::KeepCopy(name, "before-import", &error);
        if (!kept) {
            err << "Cannot keep the current " << name << " save before replacing it: " << error
                << "; nothing was written.\n";
            return 1;
        }
    }
    // When this fails, the copy made above is left where it is.
    if (!SaveLoad::SaveString(name, *record)) {
        err << "Cannot write " << path << " (see the log above).\n";
        return 1;
    }
    out << "The " << name << " save was "
        << (kept ? "replaced; the previous one was kept as " + *kept : std::string("written"))
        << ".\n";
    return 0;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args = argsIn;
    if (!args.empty() && args.front() == "save") args.erase(args.begin());
    bool force = false;
    // --force may stand anywhere after "import" and is taken out before the words are counted:
    // `import Player --force FILE` becomes the three words of a plain import. Other verbs keep it
    // as an ordinary word, so `show Player --force` fails the count, as does a second --force.
    if (!args.empty() && args.front() == "import") {
        auto at = std::find(args.begin(), args.end(), "--force");
        if (at != args.end()) {
            force = true;
            args.erase(at);
        }
    }
    if (args.empty()) {
        err << kUsage << "\n";
        return 2;
    }
    // This refers into `args`, so words must not be removed from here on. The count wanted
    // includes the verb itself, and 0 marks an unknown verb.
    const std::string& verb = args[0];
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
    if (verb == "path") {
        out << engine::DataFolder() << "\n";
        return 0;
    }
    // The count above guarantees a second word here, as "path", the one verb without a record
    // name, has already returned.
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
    // Only export and import get this far, and both were required to have three words.
    const std::string& file = args[2];
    if (verb == "export") return Export(*name, file, err);
    return Import(*name, file, force, out, err);
}

int RunSaveCommand(const std::vector<std::string>& args) {
    return RunSaveCommand(args, std::cout, std::cerr);
}

}  // namespace deadlanes
