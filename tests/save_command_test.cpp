// `deadlanes save ...`: show, export, import and path.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/save_command.h"
#include "data/campaign_model.h"
#include "data/do.h"
#include "data/playground_model.h"
#include "data/save_load.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using namespace deadlanes;

namespace {

// The command runs inside the test's own process, so a test can prepare records through DO and
// SaveLoad, call Run, and then look at the same records, the files and the captured text.
class SaveCommandTest : public deadlanes::testing::FreshDataFolder {
  protected:
    // The saves in a folder of their own, the files the command reads and writes beside it.
    void SetUp() override {
        // dir_ belongs to the base fixture, so its set-up has to come before the path is built
        // from it.
        FreshDataFolder::SetUp();
        engine::SetDataFolderOverride(dir_ + "/data");
        Forget();
    }
    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so they hold the output of the latest command only and
        // can be compared whole. Copy the text before the next Run if it is still needed.
        out_.str("");
        err_.str("");
        return RunSaveCommand(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(SaveCommandTest, ShowAndExportGiveTheDecipheredJson) {
    DO::Campaign().day = 6;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));

    // The leading word "save" may be given or left out, and the record's name is taken in any
    // case: "campaign" here, "CAMPAIGN" below.
    EXPECT_EQ(Run({"save", "show", "campaign"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("\"day\": 6"), std::string::npos) << out_.str();

    std::string file = dir_ + "/campaign.json";
    EXPECT_EQ(Run({"export", "CAMPAIGN", file}), 0) << err_.str();
    // Export writes the record's own JSON text and a newline, while show prints it indented, which
    // is why the search above has a space after the colon.
    EXPECT_EQ(engine::ReadTextFile(file), DO::Campaign().ToJson() + "\n");

    EXPECT_EQ(Run({"path"}), 0);
    EXPECT_EQ(out_.str(), engine::DataFolder() + "\n");
}

TEST_F(SaveCommandTest, ImportWritesTheWholeRecordAsTheGameDoes) {
    std::string file = dir_ + "/in.json";
    // The three bytes before the brace are the UTF-8 byte order mark that some editors put at the
    // start of a file; import has to accept it.
    ASSERT_TRUE(engine::WriteTextFileAtomic(
        file, "\xEF\xBB\xBF{\"waveInterval\":9,\"fromElsewhere\":1,\"other\":[]}\n"));
    EXPECT_EQ(Run({"import", "Playground", file}), 0) << err_.str();
    PlaygroundModel expected;
    expected.waveInterval = 9;
    EXPECT_EQ(SaveLoad::LoadString("Playground"), expected.ToJson())
        << "every member, defaults filled in, unknown ones dropped";
    EXPECT_EQ(err_.str(),
              "warning: " + file +
                  ": the Playground record has no members fromElsewhere, other; dropped.\n");
    // The model in memory has to agree with the file, or a later save from it would undo the
    // import.
    EXPECT_EQ(DO::Playground().waveInterval, 9);

    // A record that lacks members is written out whole, the others at their defaults; show
    // prints all of it.
    ASSERT_TRUE(engine::WriteTextFileAtomic(file, R"({"day":4})"));
    EXPECT_EQ(Run({"import", "Campaign", file}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(), "The Campaign save was written.\n");
    // An ordered_json keeps members as they stand in the text, where plain json would sort them,
    // so this compares both the names and their order while leaving the values out.
    auto keys = [](const std::string& json) {
        std::vector<std::string> out;
        auto doc = nlohmann::ordered_json::parse(json);
        for (const auto& [key, value] : doc.items()) out.push_back(key);
        return out;
    };
    // If nothing was stored, the fallback gives an empty list of keys and a failed comparison that
    // can be read, not an access to an empty optional.
    std::string stored = SaveLoad::LoadString("Campaign").value_or("{}");
    EXPECT_EQ(keys(stored), keys(CampaignModel().ToJson())) << stored;
    EXPECT_EQ(Run({"show", "Campaign"}), 0);
    EXPECT_EQ(out_.str(), nlohmann::ordered_json::parse(stored).dump(2) + "\n");

    // Text that is not the record is refused and the save stays as it was.
    const char* refused[] = {R"({"waveInterval":"soon"})", "[1]", "{", "", "null", "{}"};
    for (const char* text : refused) {
        ASSERT_TRUE(engine::WriteTextFileAtomic(file, text));
        // The raw text is what the file holds, still enciphered, so the comparison below does not
        // depend on deciphering it.
        std::string before = *SaveLoad::LoadRawString("Playground");
        EXPECT_EQ(Run({"import", "playground", file}), 1) << text;
        std::string said = err_.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
        EXPECT_EQ(SaveLoad::LoadRawString("Playground"), before);
    }
}

TEST_F(SaveCommandTest, ImportRefusesWhatTheGameCouldNotHaveWrittenAndKeepsWhatItReplaces) {
    DO::Campaign().day = 3;
    DO::Campaign().balance = 2500;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));
    ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));
    // Both exports are made before the cases run, so that each can be offered to the wrong record.
    const std::string playerExport = dir_ + "/player.json";
    const std::string campaignExport = dir_ + "/campaign.json";
    ASSERT_EQ(Run({"export", "Player", playerExport}), 0);
    ASSERT_EQ(Run({"export", "Campaign", campaignExport}), 0);
    // Finds the backups of one record by the start of their names; rfind with position 0 matches
    // only there. The folder is listed in no particular order, so an index is meaningful only when
    // one backup exists.
    auto kept = [&](const std::string& id) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir_ + "/data")) {
            std::string n = e.path().filename().string();
            if (n.rfind(id + ".data.before-import-", 0) == 0) found.push_back(e.path().string());
        }
        return found;
    };

    const std::string file = dir_ + "/in.json";
    // A case gives either its text or a file exported above. The range messages state the value
    // and its limits, and two bad members share one line, as goldUsed and balance do. The case
    // with 2 << 20 spaces puts 2,097,152 blanks before the braces, so the length of a file must
    // not change the verdict.
    const struct {
        const char* name;
        std::string text;  // empty: the file named in `from`
        std::string from;
        const char* says;
    } cases[] = {
        {"Campaign", "", playerExport,
         "looks like a Player record (it has initialized, gold, askRating, and 2 more), not a "
         "Campaign record; nothing was written. Import it with `deadlanes save import Player"},
        {"Player", "", campaignExport, "looks like a Campaign record"},
        {"Campaign", R"({"day":0})", "", "day is 0; allowed: 1 to 1000000"},
        {"Campaign", R"({"day":1000000000})", "", "day is 1000000000; allowed: 1 to 1000000"},
        {"Campaign", R"({"playerHealth":-100})", "",
         "playerHealth is -100; allowed: above 0 up to 100 (playerMaxHealth)"},
        {"Campaign", R"({"balance":-50,"goldUsed":-1})", "",
         "goldUsed is -1; allowed: 0 or more; balance is -50; allowed: 0 or more"},
        {"Player", R"({"gold":-1})", "", "gold is -1; allowed: 0 or more"},
        {"Campaign", "{}", "", "holds no member of a Campaign record, so it would replace"},
        {"Campaign", std::string(2 << 20, ' ') + "{}", "", "holds no member of a Campaign record"},
        {"Playground", R"({"score":1})", "", "holds no member of a Playground record (only score)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::string given = c.from.empty() ? file : c.from;
        if (c.from.empty()) ASSERT_TRUE(engine::WriteTextFileAtomic(file, c.text));
        // No Playground save is made in this test, so for that record the comparison also catches
        // a refused import that creates one.
        auto before = SaveLoad::LoadRawString(c.name);
        EXPECT_EQ(Run({"import", c.name, given}), 1);
        std::string said = err_.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(given + " "), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("--force"), std::string::npos) << said;
        EXPECT_EQ(SaveLoad::LoadRawString(c.name), before);
        // A refusal must not leave a backup behind either, so the checks have to come before the
        // old save is set aside.
        EXPECT_TRUE(kept(c.name).empty());
    }

    // --force imports it anyway, saying what is wrong, and keeps the save it replaces.
    const std::string day3 = *SaveLoad::LoadRawString("Campaign");
    ASSERT_TRUE(engine::WriteTextFileAtomic(file, R"({"day":0})"));
    EXPECT_EQ(Run({"import", "Campaign", file, "--force"}), 0) << err_.str();
    EXPECT_EQ(
        err_.str(),
        "warning: " + file + ": imported with --force although day is 0; allowed: 1 to 1000000.\n");
    ASSERT_EQ(kept("Campaign").size(), 1u);
    EXPECT_EQ(out_.str(), "The Campaign save was replaced; the previous one was kept as " +
                              kept("Campaign")[0] + ".\n");
    EXPECT_EQ(engine::ReadTextFile(kept("Campaign")[0]), day3);
    // FromJson reads day 0 without complaint: the limits are enforced by the import command, not
    // by the model.
    EXPECT_EQ(CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"))->day, 0);
    // A second import keeps the record it replaces too, beside the first.
    EXPECT_EQ(Run({"import", "Campaign", campaignExport}), 0) << err_.str();
    // The two imports follow each other at once, so their backups need different names or the
    // second would overwrite the first.
    EXPECT_EQ(kept("Campaign").size(), 2u);
    EXPECT_EQ(CampaignModel::FromJson(*SaveLoad::LoadString("Campaign"))->day, 3);
}

TEST_F(SaveCommandTest, RefusalsAreOneClearLine) {
    // Code 1 is for a proper command that cannot be carried out, 2 for one that is not understood.
    // Exporting a missing save to a missing folder reports the save, so that is checked first.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"show", "Inventory"},
         1,
         "Unknown record \"Inventory\": use Player, Campaign or Playground."},
        {{"show", "Player"}, 1, "There is no Player save"},
        {{"export", "Player", "/nonexistent-folder/x.json"}, 1, "There is no Player save"},
        {{"import", "Campaign", "/nonexistent-folder/x.json"},
         1,
         "Cannot read /nonexistent-folder/x.json"},
        {{"frobnicate"}, 2, "Unknown save command \"frobnicate\""},
        {{"show"}, 2, "usage:"},
        {{}, 2, "usage:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.says;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    }
    // A save that is there but cannot be read is not "missing".
    fs::create_directories(SaveLoad::GetFilePath("Player"));
    for (const char* verb : {"show", "export"}) {
        std::vector<std::string> args = {verb, "Player"};
        if (std::string(verb) == "export") args.push_back(dir_ + "/out.json");
        EXPECT_EQ(Run(args), 1);
        EXPECT_EQ(err_.str(), "The Player save cannot be read: cannot read " +
                                  SaveLoad::GetFilePath("Player") +
                                  ": it is not a file (check the file's permissions and the "
                                  "disk).\n");
    }
    // The empty folder has to go before the damaged saves can be written at the same path.
    fs::remove(SaveLoad::GetFilePath("Player"));
    // A save that holds no record the game wrote is damaged, not empty; nothing is moved.
    const struct {
        // Among these, one text is not Base64, one is Base64 of plain JSON and so lacks the salted
        // header, and one deciphers properly but holds no known member. Each names the step at
        // which reading stopped.
        std::string stored;
        const char* says;
    } damaged[] = {
        {"garbage\n", "it cannot be deciphered: the text is not valid Base64"},
        {engine::crypto::Base64Encode("{\"gold\":5}") + "\n",
         "it is not in the game's enciphered format (its Base64 does not start with the salted "
         "header)"},
        {"", "the file is empty"},
        {SaveLoad::Encrypt("{}") + "\n", "it holds no member of a player record"},
    };
    for (const auto& d : damaged) {
        ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), d.stored));
        for (const char* verb : {"show", "export"}) {
            std::vector<std::string> args = {verb, "player"};
            if (std::string(verb) == "export") args.push_back(dir_ + "/out.json");
            EXPECT_EQ(Run(args), 1) << d.says;
            EXPECT_EQ(out_.str(), "");
            EXPECT_EQ(err_.str(), SaveLoad::GetFilePath("Player") + " is damaged: " + d.says +
                                      ". At its next start the game keeps it aside as "
                                      "Player.data.damaged-<time> and begins a fresh record; "
                                      "`deadlanes save import Player FILE` puts a backup in its "
                                      "place.\n");
        }
        // Checked after both verbs: the message speaks of what the game does at its next start,
        // while the command itself must leave the file alone.
        EXPECT_EQ(engine::ReadTextFile(SaveLoad::GetFilePath("Player")), d.stored);
    }
    // Every export in this test that names out.json was refused, so one check at the end covers
    // them all.
    EXPECT_FALSE(fs::exists(dir_ + "/out.json"));
}

}  // namespace
