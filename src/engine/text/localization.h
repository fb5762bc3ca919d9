#pragma once
// Term tables per language (content/localization/<code>.json) and the global parameters filled
// into localized texts.
//
// A table: { "language": "English", "terms": { "Speed": "Speed", "Item/M686": "M686 revolver",
//                                              "DayTitle": "Day {DAY}" } }
// A term missing from the current language falls back to English; a term in neither has no
// translation (nullopt), which is not the same as a term whose text is empty.
//
// Parameters: "{NAME}" in a translation (NAME of letters, digits and '_') is replaced by the
// first registered source that knows NAME; names no source knows stay as written, so a text may
// still fill them itself ("{day}" in the new-campaign question).
#include <optional>
#include <string>
#include <vector>

namespace engine {

class LocalizationParameterSource {
  public:
    virtual ~LocalizationParameterSource() = default;
    // The value of the parameter, or nullopt to let other sources (or the text) decide.
    virtual std::optional<std::string> GetParameterValue(const std::string& name) = 0;
};

// Something that shows a localized text and can refresh it (the Localize component).
class LocalizationTarget {
  public:
    virtual ~LocalizationTarget() = default;
    virtual void OnLocalize() = 0;
};

class Localization {
  public:
    static constexpr const char* kFallbackLanguage = "en";

    // Reads every table of content/localization/; problems are appended as "FILE: where: what".
    static int LoadFolder(const std::string& contentFolder, std::vector<std::string>& errors);
    // One table from text (tests); the language code is the file name without ".json".
    static bool LoadTable(const std::string& fileName, const std::string& jsonText,
                          std::vector<std::string>& errors);
    static void Clear();

    // The current language (a table's code, "en", "de"); re-localizes every target on a change.
    // An unknown code is logged and English is used.
    static void SetLanguage(const std::string& code);
    static const std::string& language();
    static std::vector<std::string> languages();
    // The language's own name ("Deutsch"), or the code.
    static std::string LanguageName(const std::string& code);

    // The translation of the term in the current language (English when it lacks the term),
    // with global parameters filled in; nullopt when the term has no translation.
    static std::optional<std::string> GetTranslation(const std::string& term,
                                                     bool applyParameters = true);
    // The translation, or fallback when there is none.
    static std::string Translate(const std::string& term, const std::string& fallback);
    static bool HasTerm(const std::string& term);

    static std::string ApplyParameters(const std::string& text);
    // Sources are asked in the order they registered. Registering twice has no effect.
    static void RegisterParameterSource(LocalizationParameterSource* source,
                                        bool localizeAll = true);
    static void UnregisterParameterSource(LocalizationParameterSource* source,
                                          bool localizeAll = true);
    static size_t parameterSourceCount();

    static void AddTarget(LocalizationTarget* target);
    static void RemoveTarget(LocalizationTarget* target);
    // Refreshes every live target.
    static void LocalizeAll();
};

}  // namespace engine
