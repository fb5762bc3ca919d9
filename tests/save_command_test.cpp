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
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using namespace deadlanes;

namespace {

// Runs the save command in-process through RunSaveCommand and checks its exit code, its two output
// streams and the files it leaves. Each test puts a record in place through SaveLoad or a plain
// file, calls Run, and compares the result with what the models or SaveLoad give. The exit codes
// expected are 0 for success, 1 for a request that could not be met and 2 for a command line that
// makes no sense. The base SetUp has to come first, because the data folder is then set to a path
// under dir_.
class SaveCommandTest : public deadlanes::testing::FreshDataFolder {
  protected:
    // The saves in a folder of their own, the files the command reads and writes beside it.
    void SetUp() override {
        FreshDataFolder::SetUp();
        engine::SetDataFolderOverride(dir_ + "/data");
        Forget();
    }
    // Both streams are emptied first, so a check after Run sees the output of that call alone. The
    // next call discards it.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunSaveCommand(args, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(SaveCommandTest, ShowAndExportGiveTheDecipheredJson) {
    DO::Campaign().day = 6;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));

    // The leading "save" word may be present or left out, as the later calls do, and record names
    // match in any case. The space after the colon comes from show's indented form.
    EXPECT_EQ(Run({"save", "show", "campaign"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("\"day\": 6"), std::string::npos) << out_.str();

    std::string file = dir_ + "/campaign.json";
    EXPECT_EQ(Run({"export", "CAMPAIGN", file}), 0) << err_.str();
    // Export writes the model's own JSON text plus a line end, not the indented form that show
    // prints.
    EXPECT_EQ(engine::ReadTextFile(file), DO::Campaign().ToJson() + "\n");

    EXPECT_EQ(Run({"path"}), 0);
    EXPECT_EQ(out_.str(), engine::DataFolder() + "\n");
}

TEST_F(SaveCommandTest, ImportWritesTheWholeRecordAsTheGameDoes) {
    std::string file = dir_ + "/in.json";
    // The input has a byte order mark, one member the record knows and two it does not, so one
    // import covers all three.
    ASSERT_TRUE(engine::WriteTextFileAtomic(
        file, "\xEF\xBB\xBF{\"waveInterval\":9,\"fromElsewhere\":1,\"other\":[]}\n"));
    EXPECT_EQ(Run({"import", "Playground", file}), 0) << err_.str();
    // Starting from a default model makes the comparison cover the members the file did not
    // mention.
    PlaygroundModel expected;
    expected.waveInterval = 9;
    EXPECT_EQ(SaveLoad::LoadString("Playground"), expected.ToJson())
        << "every member, defaults filled in, unknown ones dropped";
    // Unknown members do not fail the import: the code is still 0, and a single line names both of
    // them.
    EXPECT_EQ(err_.str(),
              "warning: " + file +
                  ": the Playground record has no members fromElsewhere, other; dropped.\n");
    // The record the game works with has the imported value too, not just the save.
    EXPECT_EQ(DO::Playground().waveInterval, 9);

    // An empty object is a fresh record, written out whole; show prints all of it.
    ASSERT_TRUE(engine::WriteTextFileAtomic(file, "{}"));
    EXPECT_EQ(Run({"import", "Campaign", file}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    // ordered_json keeps the order of the text, so comparing these lists checks the order of the
    // members as well as their names.
    auto keys = [](const std::string& json) {
        std::vector<std::string> out;
        auto doc = nlohmann::ordered_json::parse(json);
        for (const auto& [key, value] : doc.items()) out.push_back(key);
        return out;
    };
    // If the load gave nothing, "{}" yields no keys and the comparison fails with a message
    // instead of reading an empty optional.
    std::string stored = SaveLoad::LoadString("Campaign").value_or("{}");
    EXPECT_EQ(keys(stored), keys(CampaignModel().ToJson())) << stored;
    EXPECT_EQ(Run({"show", "Campaign"}), 0);
    EXPECT_EQ(out_.str(), nlohmann::ordered_json::parse(stored).dump(2) + "\n");

    // Text that is not the record is refused and the save stays as it was.
    const char* refused[] = {R"({"waveInterval":"soon"})", "[1]", "{", "", "null"};
    // In turn: a known member of the wrong type, an array, cut-off JSON, an empty file, and valid
    // JSON that is not an object.
    for (const char* text : refused) {
        ASSERT_TRUE(engine::WriteTextFileAtomic(file, text));
        std::string before = *SaveLoad::LoadRawString("Playground");
        EXPECT_EQ(Run({"import", "playground", file}), 1) << text;
        std::string said = err_.str();
        // One line end means the message is a single line and is terminated.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("nothing was written"), std::string::npos) << said;
        EXPECT_EQ(SaveLoad::LoadRawString("Playground"), before);
    }
}

TEST_F(SaveCommandTest, RefusalsAreOneClearLine) {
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
    // The export case has both a missing save and a folder that does not exist. Expecting the
    // message about the save fixes which of the two is reported.
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), c.code) << c.says;
        EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    }
    // A save that is there but cannot be read is not "missing".
    fs::create_directories(SaveLoad::GetFilePath("Player"));
    // A folder now stands at the save's path, so something exists there that cannot be read as a
    // file. Unlike removed permissions, this also works when the tests run as root.
    for (const char* verb : {"show", "export"}) {
        std::vector<std::string> args = {verb, "Player"};
        if (std::string(verb) == "export") args.push_back(dir_ + "/out.json");
        EXPECT_EQ(Run(args), 1);
        EXPECT_EQ(err_.str(), "The Player save cannot be read: cannot read " +
                                  SaveLoad::GetFilePath("Player") +
                                  ": it is not a file (check the file's permissions and the "
                                  "disk).\n");
    }
    // The folder has to go before a file can take its name. The text written next can be read but
    // not deciphered, a third failure with its own message.
    fs::remove(SaveLoad::GetFilePath("Player"));
    ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), "garbage\n"));
    EXPECT_EQ(Run({"show", "player"}), 1);
    EXPECT_NE(err_.str().find("cannot be deciphered: the text is not valid Base64"),
              std::string::npos)
        << err_.str();
}

}  // namespace
