/*
 * Keeps the text tables of the languages and the number culture that goes with them, and looks up
 * terms with a fallback to English. JSON files pass through StoreTable into one shared State; a
 * lookup tries the current language, then English, then fills {NAME} parameters from the
 * registered sources. A change of language sets the number culture first and then refreshes the
 * registered targets. Sources and targets are plain pointers, not owned here, so they must be
 * taken out before they die. Nothing here locks, so use it from one thread at a time.
 */
#include "engine/text/localization.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "engine/core/asset.h"
#include "engine/platform/json_util.h"
#include "engine/platform/log.h"
#include "engine/text/number_format.h"

namespace engine {
namespace {

// The terms of one language, merged from its files. fileOfTerm and numbersFile remember the
// origin, which lets a file be read again and lets an error about a duplicate name the file that
// came first.
struct Table {
    std::string name;
    std::unordered_map<std::string, std::string> terms;
    std::unordered_map<std::string, std::string> fileOfTerm;  // which file gave each term
    std::optional<NumberCulture> numbers;                     // how the language writes numbers
    std::string numbersFile;                                  // the file that gave them
};

struct State {
    std::map<std::string, Table> tables;  // by language code
    std::string language = Localization::kFallbackLanguage;
    std::vector<LocalizationParameterSource*> sources;
    std::vector<LocalizationTarget*> targets;
    bool localizing = false;
};

// Built on first use, so code that registers something during static initialization finds it
// ready.
State& S() {
    static State s;
    return s;
}

// The cast matters: std::isalnum is undefined for negative values, which a plain char of UTF-8
// text can hold.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The number culture follows the language: its own table's, else English's, else the default.
// True when it changed.
bool ApplyNumberCulture() {
    const State& s = S();
    NumberCulture culture;
    // A table without "numbers" is passed over and does not end the search, so a German table that
    // lacks them takes the English ones.
    for (const std::string& code : {s.language, std::string(Localization::kFallbackLanguage)}) {
        auto t = s.tables.find(code);
        if (t != s.tables.end() && t->second.numbers) {
            culture = *t->second.numbers;
            break;
        }
    }
    // LoadFolder refreshes the targets on true, so an equal culture must not count as a change.
    if (culture == CurrentNumberCulture()) return false;
    SetNumberCulture(culture);
    return true;
}

// "numbers": {"group": ".", "decimal": ",", "percent": " %"}; a separator left out keeps the
// English one.
bool ReadNumbers(const std::string& where, const nlohmann::ordered_json& j, NumberCulture& out,
                 std::vector<std::string>& errors) {
    if (!j.is_object()) {
        errors.push_back(where + ": /numbers: expected an object of \"group\", \"decimal\" and " +
                         "\"percent\" texts, found " + JsonTypeName(j));
        return false;
    }
    // The loop goes on after a bad key so that one run reports the other problems too. `out` may
    // then be half filled; StoreTable drops it on false.
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        std::string* field = it.key() == "group"     ? &out.group
                             : it.key() == "decimal" ? &out.decimal
                             : it.key() == "percent" ? &out.percent
                                                     : nullptr;
        if (!field) {
            errors.push_back(where + ": /numbers/" + it.key() +
                             ": unknown key (expected \"group\", \"decimal\" or \"percent\")");
            ok = false;
        } else if (!it->is_string()) {
            errors.push_back(where + ": /numbers/" + it.key() + ": expected a string, found " +
                             JsonTypeName(*it));
            ok = false;
        } else {
            *field = it->get<std::string>();
        }
    }
    // Compares the merged pair, so a file that changes just one separator to the default of the
    // other fails as well.
    if (ok && out.group == out.decimal) {
        errors.push_back(where + ": /numbers: the group and decimal separators are both \"" +
                         out.group + "\"; numbers would not read back (give two different ones)");
        ok = false;
    }
    return ok;
}

// Null means the term is missing; an empty text still gives a pointer, to an empty string. The
// pointer leads into the table and lasts until the term is erased or the tables are cleared.
const std::string* Lookup(const std::string& code, const std::string& term) {
    auto t = S().tables.find(code);
    if (t == S().tables.end()) return nullptr;
    auto it = t->second.terms.find(term);
    return it == t->second.terms.end() ? nullptr : &it->second;
}

// Checks a parsed table and stores it under its language code: the file name up to its first
// dot, so "en.json" and "en.zombies.json" both add terms to English. Each part of the game keeps
// its terms in its own file; a term given twice for one language is an error.
bool StoreTable(const std::string& fileName, const nlohmann::ordered_json& j,
                std::vector<std::string>& errors) {
    std::string stem = std::filesystem::path(fileName).filename().string();
    std::string code = stem.substr(0, stem.find('.'));
    std::string where = "localization/" + std::filesystem::path(fileName).filename().string();
    if (!j.is_object()) {
        errors.push_back(where + ": expected an object with \"language\" and \"terms\", found " +
                         JsonTypeName(j));
        return false;
    }
    // Comes after the object check because operator[] creates the language: a file that is no
    // object adds none, while one with bad terms inside still does.
    Table& table = S().tables[code];
    if (table.name.empty()) table.name = code;
    std::string file = std::filesystem::path(fileName).filename().string();
    // Reading a file again replaces what it gave before.
    for (auto t = table.fileOfTerm.begin(); t != table.fileOfTerm.end();) {
        // Without this sweep a second read of a file would meet its own terms as duplicates. erase
        // returns the next iterator, so the loop steps on by itself only when it keeps an entry.
        if (t->second == file) {
            table.terms.erase(t->first);
            t = table.fileOfTerm.erase(t);
        } else {
            ++t;
        }
    }
    if (table.numbersFile == file) {
        table.numbers.reset();
        table.numbersFile.clear();
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "numbers") {
            NumberCulture culture;
            if (!table.numbersFile.empty() && table.numbersFile != file) {
                errors.push_back(where + ": /numbers: already given in localization/" +
                                 table.numbersFile + " (give them once per language)");
                ok = false;
            } else if (ReadNumbers(where, *it, culture, errors)) {
                // Until here `culture` is a separate copy, so a rejected object leaves the
                // language's numbers unset.
                table.numbers = culture;
                table.numbersFile = file;
            } else {
                ok = false;
            }
        } else if (it.key() == "language") {
            if (it->is_string())
                table.name = it->get<std::string>();
            else {
                errors.push_back(where + ": /language: expected a string, found " +
                                 JsonTypeName(*it));
                ok = false;
            }
        } else if (it.key() == "terms") {
            if (!it->is_object()) {
                errors.push_back(where + ": /terms: expected an object of term texts, found " +
                                 JsonTypeName(*it));
                ok = false;
                continue;
            }
            for (auto t = it->begin(); t != it->end(); ++t) {
                if (!t->is_string()) {
                    errors.push_back(where + ": /terms/" + t.key() + ": expected a string, found " +
                                     JsonTypeName(*t));
                    ok = false;
                    continue;
                }
                auto given = table.fileOfTerm.find(t.key());
                // The first file to give a term keeps it. The later text is reported and dropped,
                // and the other terms of its file still load.
                if (given != table.fileOfTerm.end()) {
                    errors.push_back(where + ": /terms/" + t.key() + ": already given in " +
                                     "localization/" + given->second +
                                     " (keep each term in one file of its language)");
                    ok = false;
                    continue;
                }
                // Both maps change together: a term without its origin would survive a second read
                // of its file.
                table.terms[t.key()] = t->get<std::string>();
                table.fileOfTerm[t.key()] = file;
            }
        } else {
            errors.push_back(where + ": /" + it.key() +
                             ": unknown key (expected \"language\", \"terms\" or \"numbers\")");
            ok = false;
        }
    }
    return ok;
}

// Localization tables load with the other content, so --check-content reports their problems.
const bool kRegistered = [] {
    // Registered during static initialization. The count LoadFolder returns is dropped here, since
    // problems travel in `errors`.
    Assets::RegisterKind("localization",
                         [](const std::string& folder, std::vector<std::string>& errors) {
                             Localization::LoadFolder(folder, errors);
                         });
    return true;
}();

}  // namespace

// Returns how many files were stored without a problem. A file with errors is not counted, though
// its good terms stay in the table.
int Localization::LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors) {
    int loaded = 0;
    for (auto& [path, json] : LoadJsonFolder(contentFolder + "/localization", errors))
        if (StoreTable(std::filesystem::path(path).filename().string(), json, errors)) ++loaded;
    // The language was chosen (--lang) before the tables were read: check it now.
    State& st = S();
    // With no tables at all the chosen language is kept, so that a later load can still provide
    // it.
    if (!st.tables.empty() && !st.tables.count(st.language)) {
        Log::Warning("localization: no table for the language '" + st.language +
                     "'; using English");
        st.language = kFallbackLanguage;
        ApplyNumberCulture();
        // Refreshes whatever ApplyNumberCulture returned, because the language itself has changed.
        LocalizeAll();
    } else if (ApplyNumberCulture()) {
        LocalizeAll();
    }
    return loaded;
}

bool Localization::LoadTable(const std::string& fileName, const std::string& jsonText,
                             std::vector<std::string>& errors) {
    nlohmann::ordered_json j;
    if (!ParseJsonText("localization/" + std::filesystem::path(fileName).filename().string(),
                       jsonText, j, errors))
        return false;
    bool ok = StoreTable(fileName, j, errors);
    // A table with errors may still have given valid numbers, so the culture is updated whatever
    // `ok` says. Targets keep their texts until the next LocalizeAll.
    ApplyNumberCulture();
    return ok;
}

// Forgets the tables but keeps the chosen language, the sources and the targets. Without tables
// the number culture goes back to the default one.
void Localization::Clear() {
    S().tables.clear();
    ApplyNumberCulture();
}

// An empty code means English. Before the first table is loaded any code is accepted; LoadFolder
// checks it later.
void Localization::SetLanguage(const std::string& code) {
    State& s = S();
    std::string next = code.empty() ? kFallbackLanguage : code;
    if (!s.tables.empty() && !s.tables.count(next)) {
        Log::Warning("localization: no table for the language '" + next + "'; using English");
        next = kFallbackLanguage;
    }
    // Tested after the fallback, so an unknown code causes no refresh when English is already
    // current.
    if (next == s.language) return;
    // Language and culture change before the targets refresh, so that OnLocalize reads the new
    // state of both.
    s.language = next;
    ApplyNumberCulture();
    LocalizeAll();
}

const std::string& Localization::language() {
    return S().language;
}

// Sorted by code, because the tables sit in a std::map.
std::vector<std::string> Localization::languages() {
    std::vector<std::string> out;
    for (auto& [code, t] : S().tables) out.push_back(code);
    return out;
}

std::string Localization::LanguageName(const std::string& code) {
    auto t = S().tables.find(code);
    return t == S().tables.end() ? code : t->second.name;
}

std::optional<std::string> Localization::GetTranslation(const std::string& term,
                                                        bool applyParameters) {
    const std::string* text = Lookup(S().language, term);
    // The test is on the pointer, not on the text: an empty translation counts as found and stops
    // the fallback.
    if (!text) text = Lookup(kFallbackLanguage, term);
    if (!text) return std::nullopt;
    return applyParameters ? ApplyParameters(*text) : *text;
}

// Unlike a text from a table, `fallback` does not pass through ApplyParameters and comes back as
// given.
std::string Localization::Translate(const std::string& term, const std::string& fallback) {
    return GetTranslation(term).value_or(fallback);
}

// Leaves the parameters alone, so asking about a term calls no source.
bool Localization::HasTerm(const std::string& term) {
    return GetTranslation(term, false).has_value();
}

// Copies the text and swaps each known {NAME} for its value. In "Day {DAY}" the brace is at i = 4
// and j stops at 8, so the name is the 3 characters from 5; a source that answers "3" gives "Day
// 3".
std::string Localization::ApplyParameters(const std::string& text) {
    if (S().sources.empty() || text.find('{') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            size_t j = i + 1;
            while (j < text.size() && IsNameChar(text[j])) ++j;
            if (j < text.size() && text[j] == '}' && j > i + 1) {
                std::string name = text.substr(i + 1, j - i - 1);
                std::optional<std::string> value;
                for (auto* src : S().sources)
                    if ((value = src->GetParameterValue(name))) break;
                if (value) {
                    out += *value;
                    // Moves to the '}', and the loop's ++i steps past it. The value is not scanned
                    // again, so braces inside it are printed as they are.
                    i = j;
                    continue;
                }
            }
        }
        // A brace without a known name goes out as an ordinary character and the rest follows, so
        // "{}" stays as written.
        out += text[i];
    }
    return out;
}

// Null and repeated sources are ignored without a refresh. To add several sources, pass
// localizeAll = false and refresh once at the end.
void Localization::RegisterParameterSource(LocalizationParameterSource* source, bool localizeAll) {
    auto& v = S().sources;
    if (!source || std::find(v.begin(), v.end(), source) != v.end()) return;
    v.push_back(source);
    if (localizeAll) LocalizeAll();
}

void Localization::UnregisterParameterSource(LocalizationParameterSource* source,
                                             bool localizeAll) {
    auto& v = S().sources;
    auto it = std::find(v.begin(), v.end(), source);
    if (it == v.end()) return;
    v.erase(it);
    if (localizeAll) LocalizeAll();
}

size_t Localization::parameterSourceCount() {
    return S().sources.size();
}

void Localization::AddTarget(LocalizationTarget* target) {
    auto& v = S().targets;
    if (target && std::find(v.begin(), v.end(), target) == v.end()) v.push_back(target);
}

// Works during a refresh too, since LocalizeAll looks each target up again before calling it. An
// unknown target changes nothing.
void Localization::RemoveTarget(LocalizationTarget* target) {
    auto& v = S().targets;
    v.erase(std::remove(v.begin(), v.end(), target), v.end());
}

void Localization::LocalizeAll() {
    State& s = S();
    if (s.localizing) return;  // a target that changes a source while refreshing does not recurse
    s.localizing = true;
    // OnLocalize may add or remove targets, which would break a walk over the live list. The copy
    // keeps the walk valid, and the lookup in the loop skips targets removed meanwhile; those
    // added during the pass wait for the next one.
    auto copy = s.targets;
    for (auto* t : copy)
        if (std::find(s.targets.begin(), s.targets.end(), t) != s.targets.end()) t->OnLocalize();
    s.localizing = false;
}

}  // namespace engine
