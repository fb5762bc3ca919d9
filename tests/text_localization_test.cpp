// Term tables, the difference between no translation and an empty one, parameters from sources
// and re-localizing when a source registers or the language changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/log.h"
#include "engine/text/localization.h"
#include "engine/text/number_format.h"
#include "support/game_content.h"

using namespace engine;

namespace {

// Localization keeps its state behind static calls, so each test here starts from the same two
// tables. German leaves out Confirm and OnlyEnglish to exercise the fall-back, Empty is an empty
// string in both, and only German brings its own number separators.
struct Tables : ::testing::Test {
    void SetUp() override {
        Localization::Clear();
        std::vector<std::string> errors;
        ASSERT_TRUE(Localization::LoadTable("en.json", R"({"language": "English", "terms": {
            "Speed": "Speed", "Empty": "", "DayTitle": "Day {DAY}", "Confirm": "Start again from day {day}?",
            "OnlyEnglish": "Only in English"}})",
                                            errors));
        ASSERT_TRUE(Localization::LoadTable("de.json", R"({"language": "Deutsch",
            "numbers": {"group": ".", "decimal": ",", "percent": " %"}, "terms": {
            "Speed": "Tempo", "Empty": "", "DayTitle": "Tag {DAY}"}})",
                                            errors));
        EXPECT_TRUE(errors.empty());
        Localization::SetLanguage("en");
    }
    void TearDown() override {
        // The number format follows the language, so a test that ends in German must not leave its
        // separators to the next one.
        Localization::SetLanguage("en");
        Localization::Clear();
    }
};

// Answers to the exact name DAY and gives nullopt for the rest, which leaves the placeholder in
// the text. Case matters: {day} in Confirm is not filled.
struct DaySource : LocalizationParameterSource {
    int day = 7;
    std::optional<std::string> GetParameterValue(const std::string& name) override {
        if (name == "DAY") return std::to_string(day);
        return std::nullopt;
    }
};

// Translates again on every call and counts the calls, so a test can tell a refresh from a text
// that merely looks right. A term without a translation would show as "?".
struct Shown : LocalizationTarget {
    std::string term, text;
    int refreshed = 0;
    void OnLocalize() override {
        ++refreshed;
        text = Localization::Translate(term, "?");
    }
};

}  // namespace

TEST_F(Tables, MissingTermsAreNotEmptyTerms) {
    EXPECT_EQ(Localization::GetTranslation("Speed"), "Speed");
    // An empty string counts as found; nullopt is kept for a term that neither the current
    // language nor English has.
    EXPECT_EQ(Localization::GetTranslation("Empty"), "");
    EXPECT_EQ(Localization::GetTranslation("Nope"), std::nullopt);
    EXPECT_EQ(Localization::Translate("Nope", "fallback"), "fallback");
    Localization::SetLanguage("de");
    EXPECT_EQ(Localization::GetTranslation("Speed"), "Tempo");
    EXPECT_EQ(Localization::GetTranslation("OnlyEnglish"), "Only in English")
        << "falls back to English";
    EXPECT_EQ(Localization::LanguageName("de"), "Deutsch");
    // The capture has to exist before the call whose message it should catch. German is current
    // here, so ending in "en" shows that an unknown code switches to English and does not keep the
    // old language.
    LogCapture log;
    Localization::SetLanguage("xx");
    EXPECT_EQ(Localization::language(), "en");
    EXPECT_TRUE(log.Contains("xx"));
}

// Numbers follow the language shown: the status bar's "$" + "n0" reads "$1.436" in German.
TEST_F(Tables, NumbersAreWrittenInTheLanguagesCulture) {
    // Halves round away from zero: 1234567.25 with one decimal gives .3, not .2. Percent formats
    // multiply by 100 first, so 0.756 becomes 75.6 and then 76, and the German sign carries the
    // space from its table.
    struct Case {
        double value;
        const char* format;
        const char* english;
        const char* german;
    } cases[] = {
        {1436, "n0", "1,436", "1.436"},
        {1234567.25, "n1", "1,234,567.3", "1.234.567,3"},
        {0.756, "P0", "76%", "76 %"},
        {12.34, "0.0", "12.3", "12,3"},
        {1234567, "#,0", "1,234,567", "1.234.567"},
        {2.5, "", "2.5", "2,5"},
        {0.125, "0.0%", "12.5%", "12,5 %"},
    };
    // English comes round twice to show that the German separators go away again.
    for (const char* language : {"en", "de", "en"}) {
        Localization::SetLanguage(language);
        const bool german = std::string(language) == "de";
        for (const auto& c : cases)
            EXPECT_EQ(FormatNumber(c.value, c.format), german ? c.german : c.english)
                << language << " " << c.value << " " << c.format;
    }
    // A language without its own culture writes numbers as English does.
    std::vector<std::string> errors;
    ASSERT_TRUE(Localization::LoadTable("fr.json", R"({"terms": {"Speed": "Vitesse"}})", errors));
    // German goes first on purpose: separators left over from it would turn the French result into
    // "1.436".
    Localization::SetLanguage("de");
    Localization::SetLanguage("fr");
    EXPECT_EQ(FormatNumber(1436, "n0"), "1,436");
}

TEST_F(Tables, ParametersComeFromRegisteredSourcesAndRefreshEveryText) {
    Shown shown;
    shown.term = "DayTitle";
    Localization::AddTarget(&shown);
    Localization::LocalizeAll();
    EXPECT_EQ(shown.text, "Day {DAY}") << "no source yet: the text shows the name";
    DaySource days;
    // Only the difference counts: registering a source must refresh the target exactly once,
    // whatever happened before.
    int before = shown.refreshed;
    Localization::RegisterParameterSource(&days);
    EXPECT_EQ(shown.refreshed, before + 1);
    EXPECT_EQ(shown.text, "Day 7");
    // Registering the same source twice keeps one entry.
    Localization::RegisterParameterSource(&days);
    EXPECT_EQ(Localization::parameterSourceCount(), 1u);
    // Names no source knows stay for the text's own code to fill.
    EXPECT_EQ(Localization::GetTranslation("Confirm"), "Start again from day {day}?");
    // No LocalizeAll here: changing the language refreshes the targets by itself, and so does
    // removing a source below, which brings the bare placeholder back.
    Localization::SetLanguage("de");
    EXPECT_EQ(shown.text, "Tag 7");
    Localization::UnregisterParameterSource(&days);
    EXPECT_EQ(shown.text, "Tag {DAY}");
    // Localization was given a pointer to this local object, so it must be removed before the test
    // returns; the language change in TearDown would otherwise call into a dead object.
    Localization::RemoveTarget(&shown);
}

TEST_F(Tables, BadTablesNameTheFileAndThePlace) {
    // The expected text is looked for as a part of the first error, so the parser's own wording
    // may follow it. Broken JSON is placed by line (":2:" for a fault on the second line), a wrong
    // value by its path. The last case gives only a group of "."; it clashes because the decimal
    // separator left out is "." as well.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"terms": {"A": 3}})",
         "localization/fr.json: /terms/A: expected a string, found a whole number"},
        {R"({"terms": [1]})", "localization/fr.json: /terms: expected an object"},
        {R"({"terms": {}, "extra": 1})", "localization/fr.json: /extra: unknown key"},
        {"{\"terms\": {\n  \"A\": }", "localization/fr.json:2:"},
        {"[]", "localization/fr.json: expected an object"},
        {R"({"numbers": ".", "terms": {}})", "localization/fr.json: /numbers: expected an object"},
        {R"({"numbers": {"thousands": "."}, "terms": {}})",
         "localization/fr.json: /numbers/thousands: unknown key"},
        {R"({"numbers": {"group": 1}, "terms": {}})",
         "localization/fr.json: /numbers/group: expected a string"},
        {R"({"numbers": {"group": "."}, "terms": {}})",
         "localization/fr.json: /numbers: the group and decimal separators are both \".\""},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so that errors[0] belongs to this table.
        std::vector<std::string> errors;
        EXPECT_FALSE(Localization::LoadTable("fr.json", c.text, errors)) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
}

// Runs without the Tables fixture, so it clears the shared state itself at both ends.
TEST(TextLocalizationContent, ShippedTablesLoadCleanlyAndAgree) {
    Localization::Clear();
    std::vector<std::string> errors;
    EXPECT_GE(Localization::LoadFolder(deadlanes::testing::kContentFolder, errors), 2);
    for (auto& e : errors) ADD_FAILURE() << e;
    // Every German term has an English one to fall back to... and the other way round.
    Localization::SetLanguage("de");
    // The second argument is false so that the English fall-back cannot hide a missing German
    // term.
    for (const char* term :
         {"Speed", "CannotEmpty", "UnlockFromGame", "SuperReward", "Ok", "Cancel"})
        EXPECT_TRUE(Localization::GetTranslation(term, false).has_value()) << term;
    EXPECT_EQ("$" + FormatNumber(1436, "n0"), "$1.436");
    Localization::SetLanguage("en");
    EXPECT_EQ("$" + FormatNumber(1436, "n0"), "$1,436");
    Localization::Clear();
}

// Each part of the game keeps its terms in a file of its own ("en.zombies.json"); they add to the
// language's table, and one term in two files is reported instead of one silently winning.
TEST(Localization, TablesSplitOverFilesAddUp) {
    Localization::Clear();
    std::vector<std::string> errors;
    ASSERT_TRUE(Localization::LoadTable("en.json",
                                        R"({"language": "English", "terms": {"A": "a"}})", errors));
    // The part of the name before the first dot picks the language, so this file joins "en" and
    // needs no language entry.
    ASSERT_TRUE(Localization::LoadTable("en.zombies.json", R"({"terms": {"B": "b"}})", errors));
    Localization::SetLanguage("en");
    EXPECT_EQ(Localization::Translate("A", ""), "a");
    EXPECT_EQ(Localization::Translate("B", ""), "b");
    // Reading a file again replaces its own terms without a clash.
    EXPECT_TRUE(Localization::LoadTable("en.zombies.json", R"({"terms": {"B": "b2"}})", errors));
    EXPECT_EQ(Localization::Translate("B", ""), "b2");
    EXPECT_TRUE(errors.empty());
    // The clash is with a term owned by another file. The load fails, and the value already there
    // stays, as the last check shows.
    EXPECT_FALSE(Localization::LoadTable("en.items.json", R"({"terms": {"A": "x"}})", errors));
    // The same list went through all the loads and was still empty just before, so the single
    // entry is this clash.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(
                  "localization/en.items.json: /terms/A: already given in localization/en.json"),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(Localization::Translate("A", ""), "a");
    Localization::Clear();
}
