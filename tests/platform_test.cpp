// Data folder, preferences, settings and the small app services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "support/game_content.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Every test gets a fresh, empty data folder and forgets what the previous one stored.
class PlatformFixture : public ::testing::Test {
  protected:
    // The override is set before Reload and Reset so that whatever the stores read next comes from
    // the new folder. The data folder itself is not created here: it is a path inside the
    // temporary root, and code under test or Write makes it when needed.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "deadlanes-platform-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the writable buffer of tmpl, and
        // root_ can be taken from tmpl only after the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        data_ = root_ + "/data";
        SetDataFolderOverride(data_);
        Prefs::Reload();
        Settings::Reset();
    }
    void TearDown() override {
        // The override, Prefs and Settings are process-wide and outlive the fixture object, so
        // they are put back by hand; otherwise the next test would start with this one's values or
        // with a path that is about to be deleted.
        SetDataFolderOverride("");
        Prefs::Reload();
        Settings::Reset();
        // With an error_code, remove_all reports trouble through ec instead of throwing, so a
        // folder that cannot be deleted does not fail a test that passed.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Parent folders are made first, so a test can name a file in a folder that does not exist
    // yet. The ASSERT returns from this helper alone: after a failed write the test is marked
    // failed but carries on.
    void Write(const std::string& path, const std::string& text) {
        MakeDirectories(fs::path(path).parent_path().string());
        ASSERT_TRUE(WriteTextFileAtomic(path, text));
    }
    // Bare names without the path, in whatever order the system lists them, so callers should not
    // rely on the order. The iterator throws if the data folder does not exist.
    std::vector<std::string> FilesInData() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(data_))
            names.push_back(e.path().filename().string());
        return names;
    }
    // root_ is the unique folder that TearDown deletes; data_ is root_/data. Tests put content
    // folders and config files beside data_, under root_, so they are removed with it.
    std::string root_, data_;
};

using PrefsTest = PlatformFixture;
using SettingsTest = PlatformFixture;
using PlatformTest = PlatformFixture;

TEST_F(PrefsTest, KindsStayDistinctAndAbsentKeysUseTheFallback) {
    EXPECT_FALSE(Prefs::HasKey("IntroShown"));
    // The fallback 7 must come back as given, which tells an absent key from a stored zero.
    EXPECT_EQ(Prefs::GetInt("IntroShown", 7), 7);
    EXPECT_EQ(Prefs::GetString("IntroShown", "none"), "none");

    Prefs::SetInt("IntroShown", 3);
    Prefs::SetFloat("audioListenerVolume", 0.25f);
    Prefs::SetString("crashedPlayerData", "3");
    EXPECT_TRUE(Prefs::HasKey("IntroShown"));
    EXPECT_EQ(Prefs::GetInt("IntroShown"), 3);
    // A key of one kind reads as absent through the getters of the other kinds.
    EXPECT_EQ(Prefs::GetFloat("IntroShown", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("IntroShown", "x"), "x");
    EXPECT_EQ(Prefs::GetInt("audioListenerVolume", -1), -1);
    // The stored text is "3", which would parse as a number; getting -1 back shows that the
    // getters do not convert between kinds.
    EXPECT_EQ(Prefs::GetInt("crashedPlayerData", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("crashedPlayerData", -1.0f), -1.0f);

    // Setting a key of another kind replaces it.
    Prefs::SetString("IntroShown", "yes");
    // The earlier int 3 must be gone, not kept beside the string under the same name.
    EXPECT_EQ(Prefs::GetInt("IntroShown", -1), -1);
    EXPECT_EQ(Prefs::GetString("IntroShown"), "yes");

    Prefs::DeleteKey("IntroShown");
    EXPECT_FALSE(Prefs::HasKey("IntroShown"));
    EXPECT_TRUE(Prefs::HasKey("audioListenerVolume"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("audioListenerVolume"));
    EXPECT_FALSE(Prefs::HasKey("crashedPlayerData"));
}

TEST_F(PrefsTest, SaveThenRestartKeepsEveryValueExactly) {
    // Quotes, a backslash, a newline and characters of several bytes: the ones that break if the
    // file's escaping or encoding is not undone exactly on reading.
    const std::string text = "Zombie \"Ω\" \\ 🧟\nline two";
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int cannot
    // be written as one negated int literal.
    Prefs::SetInt("min", -2147483647 - 1);
    Prefs::SetInt("max", 2147483647);
    // One third has no finite decimal form, so this comes back equal only if enough digits are
    // written. The next value, 1e-38f, lies below the smallest normal float (about 1.18e-38) and
    // must not be flushed to zero.
    Prefs::SetFloat("third", 1.0f / 3.0f);
    Prefs::SetFloat("tiny", 1e-38f);
    // JSON has no number for infinity or NaN, so these two need a form of their own in the file.
    Prefs::SetFloat("inf", INFINITY);
    Prefs::SetFloat("nan", NAN);
    Prefs::SetString("text", text);
    Prefs::SetString("empty", "");
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetInt("unsaved", 1);

    // Reload stands in for a restart: values held in memory are dropped and the file is read
    // again, which is why "unsaved", set after Save, must be gone.
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("min"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetInt("max"), 2147483647);
    EXPECT_EQ(Prefs::GetFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(Prefs::GetFloat("tiny"), 1e-38f);
    EXPECT_EQ(Prefs::GetFloat("inf"), INFINITY);
    // NaN is not equal to itself, so EXPECT_EQ could not pass here. The fallback is 0 so that a
    // lost key fails the check.
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan", 0.0f)));
    EXPECT_EQ(Prefs::GetString("text"), text);
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // The fallback differs from the stored value, so an empty string treated as absent would show
    // up.
    EXPECT_EQ(Prefs::GetString("empty", "fallback"), "");
    EXPECT_FALSE(Prefs::HasKey("unsaved")) << "only Save writes to disk";
    EXPECT_TRUE(FileExists(data_ + "/prefs.json"));
}

TEST_F(PrefsTest, EachDataFolderHasItsOwnPreferences) {
    Prefs::SetInt("where", 1);
    ASSERT_TRUE(Prefs::Save());
    SetDataFolderOverride(root_ + "/other");
    // There is no Reload between the change of folder and this check: changing the override must
    // by itself make the store follow the new folder.
    EXPECT_FALSE(Prefs::HasKey("where"));
    Prefs::SetInt("where", 2);
    ASSERT_TRUE(Prefs::Save());
    SetDataFolderOverride(data_);
    // Reading 1 and not 2 shows that the second Save went to the other folder and left this file
    // alone.
    EXPECT_EQ(Prefs::GetInt("where"), 1);
}

TEST_F(PrefsTest, DamagedFileIsSetAsideLoggedAndReplacedByAnEmptyStore) {
    // Some entries are valid JSON but not a valid store. 4294967296, for instance, is 2^32, which
    // would turn into 0 if cut down to 32 bits, so it has to be refused and not narrowed.
    const std::vector<std::string> damaged = {
        "",
        "{\"IntroShown\": {\"int\": 1",        // cut short
        "[1, 2]",                              // not an object
        "{\"IntroShown\": 1}",                 // untyped value
        "{\"IntroShown\": {\"int\": \"1\"}}",  // kind and value disagree
        "{\"IntroShown\": {\"int\": 1.5}}",
        "{\"IntroShown\": {\"int\": 4294967296}}",
        "{\"IntroShown\": {\"bool\": true}}",
        "{\"IntroShown\": {\"int\": 1, \"float\": 1.0}}",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        // The file set aside in the previous round is still in the folder; without this the count
        // of one file below would fail from the second round on.
        fs::remove_all(data_);
        Write(data_ + "/prefs.json", text);
        Prefs::Reload();
        // The capture starts after Reload and must still see the message, so the file has to be
        // read at the first access, here HasKey, and not inside Reload.
        LogCapture log;
        EXPECT_FALSE(Prefs::HasKey("IntroShown"));
        EXPECT_TRUE(log.Contains("prefs.json")) << log.Text();
        EXPECT_FALSE(FileExists(data_ + "/prefs.json"));
        auto names = FilesInData();
        ASSERT_EQ(names.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the name is left open.
        EXPECT_EQ(names[0].rfind("prefs.json.damaged-", 0), 0u) << names[0];
        EXPECT_EQ(ReadTextFile(data_ + "/" + names[0]), text)
            << "the damaged file is kept as it was";

        // After the damage the store must be usable again: a new value is saved under the usual
        // file name and survives another Reload.
        Prefs::SetInt("IntroShown", 1);
        ASSERT_TRUE(Prefs::Save());
        Prefs::Reload();
        EXPECT_EQ(Prefs::GetInt("IntroShown"), 1);
    }
}

TEST_F(PrefsTest, SaveFailureIsReportedAndLogged) {
    Prefs::SetInt("a", 1);
    MakeDirectories(data_ +
                    "/prefs.json");  // a folder where the file should go: it cannot be replaced
    LogCapture log;
    // Save must hand the failure back to the caller as well as log it with the file's name.
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(log.Contains("prefs.json")) << log.Text();
}

// Settings --------------------------------------------------------------------------------

const char* kDefaults = R"(// defaults
{
  "language": "en",      // interface language
  "fullscreen": false,
  /* window */ "windowWidth": {"default": 1280, "range": [320, 7680]},
  "volume": {"default": 0.5, "range": [0, 1]},
  "urlReport": "https://example.invalid/report"
}
)";

TEST_F(SettingsTest, OverrideFromDataFolderOrConfigFileReplacesDefaults) {
    const std::string content = root_ + "/content";
    Write(content + "/settings.json", kDefaults);
    // One list serves all three loads and is checked at the end, so an error added by any of them
    // is noticed.
    std::vector<std::string> errors;

    ASSERT_TRUE(Settings::Load(content, "", &errors)) << errors[0];
    EXPECT_EQ(Settings::GetString("language"), "en");
    // The fallback is the opposite of the default in the file, so false can only come from the
    // loaded setting.
    EXPECT_FALSE(Settings::GetBool("fullscreen", true));
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1280);
    EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 0.5f);
    EXPECT_FLOAT_EQ(Settings::GetFloat("windowWidth"), 1280.0f)
        << "a whole number reads as a number too";
    EXPECT_EQ(Settings::GetInt("missing", 9), 9);
    EXPECT_EQ(Settings::GetInt("language", 9), 9) << "a string does not read as a number";

    // The override may hold comments, like the defaults, and names just two keys; windowWidth,
    // which it leaves out, keeps its default of 1280.
    Write(data_ + "/settings.json", "{ \"language\": \"de\", // mine\n \"volume\": 1 }");
    ASSERT_TRUE(Settings::Load(content, "", &errors)) << errors[0];
    EXPECT_EQ(Settings::GetString("language"), "de");
    EXPECT_FLOAT_EQ(Settings::GetFloat("volume"), 1.0f)
        << "a whole number is a valid float setting";
    EXPECT_EQ(Settings::GetInt("windowWidth"), 1280);

    // The --config file replaces the data folder's file entirely.
    Write(root_ + "/my.json", "{ \"fullscreen\": true }");
    ASSERT_TRUE(Settings::Load(content, root_ + "/my.json", &errors)) << errors[0];
    EXPECT_TRUE(Settings::GetBool("fullscreen"));
    // The data folder's file still says "de". Reading "en" shows that it was skipped altogether,
    // not merged beneath the config file.
    EXPECT_EQ(Settings::GetString("language"), "en");

    Settings::SetString("language", "fr");
    EXPECT_EQ(Settings::GetString("language"), "fr");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsTest, ProblemsAreOneLineEachNamingFileAndPosition) {
    const std::string content = root_ + "/content";
    Write(content + "/settings.json", kDefaults);
    const std::string cfg = root_ + "/cfg.json";
    struct Case {
        const char* text;
        std::vector<std::string> expected;  // whole error lines
    };
    // Positions are line:column, both counted from 1. For a bad or unknown key the column is that
    // of the value, not the key: in { "language": 3 the key fills columns 3 to 12, the colon is 13
    // and the 3 stands at 15. For an unexpected token it is where the token starts, even when the
    // token holds escaped quotes.
    const std::vector<Case> cases = {
        {"{\n  \"language\": \"de\",\n  }",
         {cfg +
          ":3:3: syntax error while parsing object key - unexpected '}'; expected string literal"}},
        {"{ \"language\": \"de\" \"fullscreen\": true }",
         {cfg +
          ":1:20: syntax error while parsing object - unexpected string literal; expected '}'"}},
        {"{ \"a\\\"b\": 1 \"c\\\\\" 2 }",
         {cfg +
          ":1:13: syntax error while parsing object - unexpected string literal; expected '}'"}},
        {"{\n\"windowWidth\": 1 2 }",
         {cfg +
          ":2:18: syntax error while parsing object - unexpected number literal; expected '}'"}},
        {"[]", {cfg + ": expected an object of settings ({ \"key\": value, ... })"}},
        {"{ \"language\": 3, \"windowWidth\": 800 }",
         {cfg + ":1:15: key 'language': expected a string, got 3"}},
        {"{ \"fullscreen\": \"yes\",\n  \"windowWidth\": 1.5, \"volume\": \"loud\" }",
         {cfg + ":1:17: key 'fullscreen': expected true or false, got \"yes\"",
          cfg + ":2:18: key 'windowWidth': expected a whole number from 320 to 7680, got 1.5",
          cfg + ":2:33: key 'volume': expected a number from 0 to 1, got \"loud\""}},
        {"{ \"windowWith\": 800, /* \"x\": */ \"colour\": 1 }",
         {cfg + ":1:17: key 'windowWith': not a known setting (did you mean 'windowWidth'?)",
          cfg + ":1:43: key 'colour': not a known setting"}},
        // A key with a control character in it is shown as JSON writes it: one line each.
        {"{ \"wi\\ndowWidth\": 800, \"a\\u0001\": 1 }",
         {cfg + ":1:19: key 'wi\\ndowWidth': not a known setting (did you mean 'windowWidth'?)",
          cfg + ":1:35: key 'a\\u0001': not a known setting"}},
        // Out of range, at both ends and just past them.
        {"{ \"windowWidth\": -5, \"volume\": 1.01 }",
         {cfg + ":1:18: key 'windowWidth': expected a whole number from 320 to 7680, got -5",
          cfg + ":1:32: key 'volume': expected a number from 0 to 1, got 1.01"}},
        {"{ \"windowWidth\": 100000 }",
         {cfg + ":1:18: key 'windowWidth': expected a whole number from 320 to 7680, got 100000"}},
        // A number the parser cannot hold is an error on its line, not an abort.
        {"{\n  \"fullscreen\": 1e999 }",
         {cfg + ":2:17: number overflow parsing '1e999' (the number is too large; use a smaller "
                "one)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(cfg, c.text);
        // A fresh list for each case, so the comparison below checks the number, order and full
        // text of the lines.
        std::vector<std::string> errors;
        EXPECT_FALSE(Settings::Load(content, cfg, &errors));
        EXPECT_EQ(errors, c.expected);
        // Whatever went wrong, the defaults stand where the override was not valid.
        EXPECT_EQ(Settings::GetString("language"), "en");
        EXPECT_FALSE(Settings::GetBool("fullscreen"));
    }

    // The ends of a range are allowed.
    Write(cfg, "{ \"windowWidth\": 320, \"volume\": 1 }");
    std::vector<std::string> edge;
    EXPECT_TRUE(Settings::Load(content, cfg, &edge)) << (edge.empty() ? "" : edge[0]);
    EXPECT_EQ(Settings::GetInt("windowWidth"), 320);

    // A number default without its range, or with one that does not hold it, is a content error.
    Write(content + "/settings.json",
          "{\n \"speed\": 3,\n \"size\": {\"default\": 9, \"range\": [0, 5]} }");
    edge.clear();
    // The content file alone is at fault here, as no config file is named. Both bad defaults must
    // be reported in one pass, so the first does not hide the second.
    EXPECT_FALSE(Settings::Load(content, "", &edge));
    ASSERT_EQ(edge.size(), 2u);
    // Prefix match again: position, key and the start of the message are fixed, while any advice
    // after them may change.
    EXPECT_EQ(
        edge[0].rfind(
            content + "/settings.json:2:11: key 'speed': a number setting needs its range", 0),
        0u)
        << edge[0];
    EXPECT_EQ(
        edge[1].rfind(
            content + "/settings.json:3:10: key 'size': expected a number default with a range", 0),
        0u)
        << edge[1];
    // Good defaults are put back, because the broken ones would make the following loads fail for
    // the wrong reason.
    Write(content + "/settings.json", kDefaults);

    // Valid keys beside a bad one still apply.
    Write(cfg, "{ \"windowWidth\": 800, \"language\": 3, \"nope\": 1 }");
    std::vector<std::string> errors;
    // False means that something was wrong, not that nothing was applied: language and nope give
    // one error each, yet windowWidth still takes the 800.
    EXPECT_FALSE(Settings::Load(content, cfg, &errors));
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(Settings::GetInt("windowWidth"), 800);

    // A named config file that is not there, and broken defaults, are errors too.
    errors.clear();
    EXPECT_FALSE(Settings::Load(content, root_ + "/absent.json", &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(root_ + "/absent.json: cannot be read", 0), 0u) << errors[0];
    errors.clear();
    Write(content + "/settings.json", "{\n\n   \"a\": tru }");
    EXPECT_FALSE(Settings::Load(content, "", &errors));
    ASSERT_EQ(errors.size(), 1u);
    // Column 12 is the space after tru, where the parser finds that the word cannot become true,
    // and not column 9, where the word starts.
    EXPECT_EQ(errors[0].rfind(content + "/settings.json:3:12: ", 0), 0u) << errors[0];
}

TEST_F(SettingsTest, ShippedDefaultsLoadCleanly) {
    std::vector<std::string> errors;
    ASSERT_TRUE(Settings::Load(deadlanes::testing::kContentFolder, "", &errors))
        << (errors.empty() ? "" : errors[0]);
    for (const char* key :
         {"encryptionKey", "urlHowToPlay", "urlReport", "urlRating", "apiEndpoint", "language"})
        EXPECT_FALSE(Settings::GetString(key).empty()) << key;
    // Only its presence is required, unlike the keys above, which must also have a value.
    EXPECT_TRUE(Settings::Has("urlMoreGame"));
    EXPECT_GT(Settings::GetInt("windowWidth"), 0);
    EXPECT_GT(Settings::GetInt("windowHeight"), 0);
}

// App services ----------------------------------------------------------------------------

TEST_F(PlatformTest, UrlEscapeKeepsOnlyUnreservedCharacters) {
    // Escaping works on bytes, not characters: é is two bytes in UTF-8 and gives two escapes, the
    // emoji four. The last input is built with an explicit length because its first byte is zero,
    // which would end a C string at once.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz09-_.~", "AZaz09-_.~"},
        {"a b", "a%20b"},
        {"?d=x&s=y#z", "%3Fd%3Dx%26s%3Dy%23z"},
        {"+/%:@!*'()[],;$", "%2B%2F%25%3A%40%21%2A%27%28%29%5B%5D%2C%3B%24"},
        {"Linux 6.1.0 x86_64", "Linux%206.1.0%20x86_64"},
        {"é", "%C3%A9"},
        {"🧟", "%F0%9F%A7%9F"},
        {std::string("\0\n\x7f", 3), "%00%0A%7F"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlEscape(in), out) << in;
}

TEST_F(PlatformTest, OpenUrlOnlyTakesWebLinks) {
    // This switch is not tied to a scope, so it is turned off again on the last line of the test.
    SetHeadlessServices(true);
    LogCapture log;
    // Only the parameter's value is escaped; escaping the whole link would also turn its colon,
    // slashes and question mark into escapes.
    OpenURL("https://deadlanes.example/report?d=" + UrlEscape("Linux x"));
    EXPECT_EQ(LastOpenedURL(), "https://deadlanes.example/report?d=Linux%20x");
    EXPECT_TRUE(log.Contains("https://deadlanes.example/report")) << log.Text();
    // The scheme is matched without regard to case, and the link is passed on as written, not
    // lowered.
    OpenURL("HTTP://deadlanes.example/");
    EXPECT_EQ(LastOpenedURL(), "HTTP://deadlanes.example/");
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)", "", "https://", "ftp://x"}) {
        OpenURL(bad);
        // A refused link must leave the last opened one in place. The log keeps growing over the
        // loop, so the next check looks for the quoted link itself to find this round's message.
        EXPECT_EQ(LastOpenedURL(), "HTTP://deadlanes.example/") << bad;
        EXPECT_TRUE(log.Contains(std::string("Refused to open '") + bad + "'")) << bad;
    }
    SetHeadlessServices(false);
}

TEST_F(PlatformTest, DataFolderPrefersOverrideThenEnvironment) {
    // Puts a variable back when the test ends, also when it ends early. had tells a variable that
    // was unset from one that was set but empty, so the first is unset again and not left empty.
    struct SavedEnv {
        const char* name;
        bool had;
        std::string value;
        // Members are initialised in the order they are declared, so had is ready when value reads
        // it; this keeps a null from getenv out of the string.
        explicit SavedEnv(const char* n)
            : name(n), had(std::getenv(n) != nullptr), value(had ? std::getenv(n) : "") {}
        ~SavedEnv() { had ? ::setenv(name, value.c_str(), 1) : ::unsetenv(name); }
    } savedData("DEADLANES_DATA_DIR"), savedXdg("XDG_DATA_HOME");
    const std::string fromEnv = root_ + "/env/";
    ::setenv("DEADLANES_DATA_DIR", fromEnv.c_str(), 1);

    // The fixture's override and the environment variable are both set at this point, and the
    // override wins.
    EXPECT_EQ(DataFolder(), data_);
    EXPECT_TRUE(fs::is_directory(data_)) << "created when missing";
    SetDataFolderOverride("");
    EXPECT_EQ(DataFolder(), root_ + "/env") << "no trailing separator";
    EXPECT_TRUE(fs::is_directory(root_ + "/env"));
    ::unsetenv("DEADLANES_DATA_DIR");
    ::setenv("XDG_DATA_HOME", (root_ + "/xdg").c_str(), 1);
    EXPECT_EQ(DataFolder(), root_ + "/xdg/deadlanes") << "the system's place for app data";
    EXPECT_TRUE(fs::is_directory(root_ + "/xdg/deadlanes"));

    ::setenv("DEADLANES_DATA_DIR", fromEnv.c_str(), 1);
    SetDataFolderOverride(data_ + "//");
    // The environment variable is set again as well, so this checks both the order of preference
    // and that repeated separators at the end are dropped.
    EXPECT_EQ(DataFolder(), data_);
}

TEST_F(PlatformTest, LowMemoryListenersCanRemoveThemselvesWhileCalled) {
    int first = 0, second = 0;
    // Declared before the first listener, which captures it by reference: the id is known only
    // once the second listener is added, after the first lambda has been made.
    int idSecond = 0;
    int idFirst = AddLowMemoryListener([&] {
        ++first;
        RemoveLowMemoryListener(idSecond);  // removed before its turn: not called
    });
    idSecond = AddLowMemoryListener([&] { ++second; });
    NotifyLowMemory();
    // In this second round the first listener removes an id that is already gone, which must do no
    // harm.
    NotifyLowMemory();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 0);
    // The listeners hold references to this test's locals, so none may stay registered after it
    // returns. The second is already gone; the last call shows that the first is too, as its count
    // stays at 2.
    RemoveLowMemoryListener(idFirst);
    NotifyLowMemory();
    EXPECT_EQ(first, 2);
}

}  // namespace
