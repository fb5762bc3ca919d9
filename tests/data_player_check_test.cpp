// The start-up check that keeps an unreadable player file's text for a problem report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/do.h"
#include "data/player_data_checker.h"
#include "data/save_load.h"
#include "engine/core/world.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using namespace deadlanes;
namespace check = deadlanes::player_data_check;

namespace {

class DataPlayerCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "deadlanes-check-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        engine::SetDataFolderOverride(dir_);
        engine::SetHeadlessServices(true);
        engine::Settings::Reset();
        Restart();
    }
    void TearDown() override {
        engine::SetDataFolderOverride("");
        Restart();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // What a new run of the game sees: only what is on disk.
    void Restart() {
        engine::Prefs::Reload();
        SaveLoad::Reset();
        DO::Reset();
    }
    // One start of the game as the menu does it: check, then load and save the player.
    void StartGame() {
        Restart();
        check::KeepUnreadablePlayerData();
        DO::Player().initialized = true;
        ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));
    }
    std::string dir_;
};

TEST_F(DataPlayerCheckTest, ReadablePlayerFilesKeepNothing) {
    EXPECT_FALSE(check::KeepUnreadablePlayerData());  // no file
    ASSERT_TRUE(SaveLoad::SaveString("Player", PlayerModel().ToJson()));
    EXPECT_FALSE(check::KeepUnreadablePlayerData());
    EXPECT_FALSE(check::HasCrashedPlayerData());
}

TEST_F(DataPlayerCheckTest, DamagedFileIsKeptUntilTheResetIsAccepted) {
    for (const std::string damaged :
         {std::string("not a save\r\n"), SaveLoad::Encrypt("{\"gold\":") + "\n",
          SaveLoad::Encrypt(R"({"gold":"many"})") + "\n",
          // Base64, but not of the enciphered format; an enciphered empty text; an empty file.
          engine::crypto::Base64Encode("{\"gold\":9}") + "\n", SaveLoad::Encrypt("") + "\n",
          std::string()}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), damaged));
        StartGame();
        // The stored text itself, kept before the fresh record was saved over the file.
        EXPECT_EQ(engine::Prefs::GetString("crashedPlayerData"), damaged);
        EXPECT_NE(engine::ReadTextFile(SaveLoad::GetFilePath("Player")), damaged);

        // The message comes back on every start until the player accepts.
        StartGame();
        StartGame();
        EXPECT_TRUE(check::HasCrashedPlayerData());
        EXPECT_EQ(engine::Prefs::GetString("crashedPlayerData"), damaged);

        check::AcceptReset();
        Restart();
        EXPECT_FALSE(check::HasCrashedPlayerData());
    }
}

TEST_F(DataPlayerCheckTest, ReportSendsTheStoredTextPercentEncoded) {
    std::string damaged = "U2FsdGVkX1+a/b=\n";  // Base64 characters that are special in a query
    ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), damaged));
    engine::Settings::SetString("urlReport", "https://reports.example/player");
    ASSERT_TRUE(check::KeepUnreadablePlayerData());
    std::string expected = "https://reports.example/player?d=" +
                           engine::UrlEscape(engine::OperatingSystemDescription()) +
                           "&s=U2FsdGVkX1%2Ba%2Fb%3D%0A";
    EXPECT_EQ(check::ReportUrl(), expected);
    check::ReportCase();
    EXPECT_EQ(engine::LastOpenedURL(), expected);
}

TEST_F(DataPlayerCheckTest, CheckerComponentShowsTheMessageUntilAccepted) {
    ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), "damaged\n"));
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        Restart();
        engine::World world;
        engine::GameObject* message = world.CreateObject("Message");
        engine::GameObject* holder = world.CreateObject("Checker");
        holder->SetActive(false);  // content sets the fields before the component is created
        auto* checker = holder->AddComponent<PlayerDataChecker>();
        checker->messageUI = message;
        holder->SetActive(true);
        EXPECT_FALSE(message->activeSelf()) << "hidden when created";
        EXPECT_TRUE(check::HasCrashedPlayerData());
        // The menu replaces the damaged file with a fresh record; the message still comes.
        ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));
        world.Frame(0.02f);
        EXPECT_TRUE(message->activeSelf()) << "shown when first active";
        if (start == 2) {
            const engine::Method* accept = checker->GetClass().FindMethod("AccpetReset");
            ASSERT_NE(accept, nullptr);
            (*accept)(*checker, engine::Arg::None());
            EXPECT_FALSE(message->activeSelf());
        }
    }
    Restart();
    EXPECT_FALSE(check::HasCrashedPlayerData());
    engine::World world;
    engine::GameObject* message = world.CreateObject("Message");
    engine::GameObject* holder = world.CreateObject("Checker");
    holder->SetActive(false);
    holder->AddComponent<PlayerDataChecker>()->messageUI = message;
    holder->SetActive(true);
    world.Frame(0.02f);
    EXPECT_FALSE(message->activeSelf());
}

}  // namespace
