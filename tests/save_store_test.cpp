// The save store: one enciphered line per record file in the data folder.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "data/data_error.h"
#include "data/save_load.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using deadlanes::SaveLoad;

namespace {

// Exercises the save store against real files, comparing what `SaveLoad` returns with the bytes on
// disk. The helpers reach those bytes past the cipher, so a test can plant damaged content or see
// exactly what a save wrote. The switches, the passphrase and any pending journal are static state
// of `SaveLoad`, and calling `Reset` stands for a new start of the game. The later tests use that
// to cut a joint save of two records short and check that the next start finishes it, or leaves
// newer files alone.
class SaveStoreTest : public deadlanes::testing::FreshDataFolder {
  protected:
    std::string Read(const std::string& id) {
        return engine::ReadTextFile(SaveLoad::GetFilePath(id)).value_or("<none>");
    }
    // The assertion sits in a helper, so a failed write marks the test failed but only leaves this
    // function; the calling test runs on.
    void Write(const std::string& id, const std::string& text) {
        ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath(id), text));
    }
    // Directory order is unspecified, so compare the whole list only when at most one file is
    // expected. Temporary files and journals would be listed too.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(SaveStoreTest, SavesOneEncipheredLinePerRecordFile) {
    EXPECT_EQ(SaveLoad::GetFilePath("Campaign"), dir_ + "/Campaign.data");
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", "x"));
    std::string first = Read("Campaign");
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", "x"));
    std::string second = Read("Campaign");

    EXPECT_NE(first, second);  // a new salt every save
    for (const std::string& text : {first, second}) {
        // Guards the `back()` below, which is undefined on an empty string.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.back(), '\n');
        // The first line break is also the last character, so the record is exactly one line.
        EXPECT_EQ(text.find('\n'), text.size() - 1);
        EXPECT_EQ(deadlanes::AES256().Decrypt(text, deadlanes::Config::kDefaultEncryptionKey), "x");
    }
    EXPECT_EQ(SaveLoad::LoadString("Campaign"), "x");
    EXPECT_EQ(SaveLoad::LoadRawString("Campaign"), second);
    // Written through a temporary file that does not stay behind.
    EXPECT_EQ(Files(), std::vector<std::string>{"Campaign.data"});
}

TEST_F(SaveStoreTest, LineEndsAndByteOrderMarksDoNoHarm) {
    ASSERT_TRUE(SaveLoad::SaveString("Player", "x"));
    std::string line = Read("Player");
    // Drops the stored line break so that each variant below sets its own line ends.
    line.pop_back();
    for (const std::string& text :
         {line, line + "\n\n", line + "\r\n", "\xEF\xBB\xBF" + line + "\n", "\n" + line}) {
        Write("Player", text);
        EXPECT_EQ(SaveLoad::LoadString("Player"), "x") << text;
    }
    Write("Player", "\xEF\xBB\xBF" + line + "\n");
    // The raw load drops the byte order mark but keeps the line break and does not decipher.
    EXPECT_EQ(SaveLoad::LoadRawString("Player"), line + "\n");
}

TEST_F(SaveStoreTest, MissingFilesAreNotErrors) {
    for (bool debug : {false, true}) {
        SaveLoad::debug = debug;
        engine::LogCapture log;
        EXPECT_FALSE(SaveLoad::Exists("Playground"));
        EXPECT_EQ(SaveLoad::LoadString("Playground"), std::nullopt);
        EXPECT_EQ(SaveLoad::LoadRawString("Playground"), std::nullopt);
        SaveLoad::DeleteString("Playground");
        std::string notThere = "File not Exists " + SaveLoad::GetFilePath("Playground");
        // One check serves both passes: the message must appear with `debug` on and must not with
        // it off.
        EXPECT_EQ(log.Contains(notThere), debug) << log.Text();
        if (!debug) EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(SaveStoreTest, DeleteRemovesTheFile) {
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", "{}"));
    EXPECT_TRUE(SaveLoad::Exists("Campaign"));
    SaveLoad::DeleteString("Campaign");
    EXPECT_FALSE(SaveLoad::Exists("Campaign"));
    EXPECT_TRUE(Files().empty());
}

TEST_F(SaveStoreTest, DebugSwitchLogsEveryStep) {
    SaveLoad::debug = true;
    engine::LogCapture log;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", "hello"));
    std::string cipher = Read("Campaign");
    // The log is searched for the cipher text without the line break that ends the file.
    cipher.pop_back();
    ASSERT_EQ(SaveLoad::LoadString("Campaign"), "hello");
    std::string path = SaveLoad::GetFilePath("Campaign");
    // The explicit `std::string` gives the braced list a single element type, without which the
    // loop does not compile.
    for (const std::string& line :
         {"SaveLoad Save Campaign to " + path, std::string("Encrypt: hello\n"),
          "CipherText: " + cipher, "SaveLoad Load Campaign From " + path, "Decrypt: " + cipher,
          std::string("ClearText: hello\n")}) {
        EXPECT_TRUE(log.Contains(line)) << line << "\nin:\n" << log.Text();
    }
}

TEST_F(SaveStoreTest, EncryptionOffStoresTheTextAsItIs) {
    SaveLoad::encryption = false;
    ASSERT_TRUE(SaveLoad::SaveString("Playground", R"({"waveInterval":3})"));
    EXPECT_EQ(Read("Playground"), "{\"waveInterval\":3}\n");
    // Without the cipher the line break added on saving comes back as part of the text, so the
    // result is one character longer than what was saved.
    EXPECT_EQ(SaveLoad::LoadString("Playground"), "{\"waveInterval\":3}\n");
}

TEST_F(SaveStoreTest, UndecipherableFilesFailWithACipherError) {
    Write("Campaign", "definitely not base64 ***\n");
    EXPECT_THROW(SaveLoad::LoadString("Campaign"), deadlanes::CipherError);
    EXPECT_EQ(SaveLoad::LoadRawString("Campaign"), "definitely not base64 ***\n");
    // Eight bytes other than the salted header load as empty.
    Write("Campaign", engine::crypto::Base64Encode("12345678 and whatever follows") + "\n");
    EXPECT_EQ(SaveLoad::LoadString("Campaign"), "");
}

TEST_F(SaveStoreTest, PassphraseComesFromTheSettingsAtFirstUse) {
    // Even an empty text fills one padding block: 8 bytes of header, 8 of salt and 16 of cipher
    // make 32, which Base64 writes as 44 characters.
    EXPECT_EQ(SaveLoad::Encrypt("").size(), 44u);  // first use fixes the passphrase
    EXPECT_EQ(SaveLoad::encryptionKey, "Tq4!mW8^rZ2&nE6*pL0$hY3@d");

    // The passphrase was fixed above, so the new setting is only picked up after a reset.
    SaveLoad::Reset();
    engine::Settings::SetString("encryptionKey", "another key");
    ASSERT_TRUE(SaveLoad::SaveString("Player", "secret"));
    EXPECT_EQ(SaveLoad::encryptionKey, "another key");
    // The old passphrase cannot read it. The salt is random, so about one time in 256 the
    // wrong key still ends on valid padding: then it deciphers to noise, never to the text.
    try {
        EXPECT_NE(deadlanes::AES256().Decrypt(Read("Player"), "Tq4!mW8^rZ2&nE6*pL0$hY3@d"),
                  "secret");
    } catch (const deadlanes::CipherError&) {
    }
    EXPECT_EQ(SaveLoad::LoadString("Player"), "secret");
}

TEST_F(SaveStoreTest, FailedWriteIsLoggedNotThrown) {
    // A folder where the record file should be: the rename into place cannot succeed.
    fs::create_directories(dir_ + "/Campaign.data/keep");
    engine::LogCapture log;
    EXPECT_FALSE(SaveLoad::SaveString("Campaign", "new"));
    EXPECT_TRUE(log.Contains("Could not save Campaign to " + SaveLoad::GetFilePath("Campaign")))
        << log.Text();
    // The failed save must also leave what stood in its way untouched.
    EXPECT_TRUE(fs::is_directory(dir_ + "/Campaign.data/keep"));
}

}  // namespace

TEST_F(SaveStoreTest, FilesSavedTogetherAreCompletedAtTheNextStartUnlessSavedAgainSince) {
    const std::string journal = dir_ + "/" + SaveLoad::journalName;
    // Enciphered once and kept, because the salt makes every call differ and the checks below
    // compare bytes.
    const std::string a = SaveLoad::Encrypt("A2") + "\n", b = SaveLoad::Encrypt("B2") + "\n";
    // Builds a journal as a cut-off save leaves it: `before` tells what the file was, with
    // "missing" for no file, and `after` holds its full new content.
    auto handMade = [&](const std::string& beforeB) {
        return nlohmann::json{{"files",
                               {{{"identify", "A"}, {"before", "missing"}, {"after", a}},
                                {{"identify", "B"}, {"before", beforeB}, {"after", b}}}}}
            .dump();
    };

    // Cut off after the first file: the next start writes the second.
    Write("A", a);
    ASSERT_TRUE(engine::WriteTextFileAtomic(journal, handMade("missing")));
    {
        // Capturing starts before the reset so that messages from the recovery are not missed.
        engine::LogCapture log;
        SaveLoad::Reset();
        EXPECT_EQ(Read("B"), b);
        EXPECT_TRUE(log.Contains("completed the save of A and B")) << log.Text();
    }
    EXPECT_EQ(Read("A"), a);
    EXPECT_FALSE(fs::exists(journal));

    // A file saved again since the journal was written is not overwritten by it.
    fs::remove(SaveLoad::GetFilePath("A"));
    Write("B", "newer\n");
    ASSERT_TRUE(engine::WriteTextFileAtomic(journal, handMade("missing")));
    {
        engine::LogCapture log;
        SaveLoad::Reset();
        EXPECT_EQ(Read("B"), "newer\n");
        // A still matches its `before`, yet it is not written either: one newer file rules out the
        // whole journal, since writing A alone would mix two saves.
        EXPECT_EQ(Read("A"), "<none>");
        EXPECT_TRUE(log.Contains("is older than " + SaveLoad::GetFilePath("B"))) << log.Text();
    }
    // A refused journal is removed too, so it cannot be applied at a later start.
    EXPECT_FALSE(fs::exists(journal));

    // A journal that does not read is kept for a look; the files stay as they are.
    ASSERT_TRUE(engine::WriteTextFileAtomic(journal, "{\"files\":"));
    {
        engine::LogCapture log;
        SaveLoad::Reset();
        EXPECT_EQ(Read("B"), "newer\n");
        EXPECT_TRUE(log.Contains("cannot be read")) << log.Text();
    }
    EXPECT_FALSE(fs::exists(journal));
    int kept = 0;
    // The name goes on after ".damaged-", so only the beginning is compared; `rfind` with position
    // 0 looks nowhere else.
    for (const auto& name : Files())
        kept += name.rfind(SaveLoad::journalName + ".damaged-", 0) == 0;
    EXPECT_EQ(kept, 1);
}

TEST_F(SaveStoreTest, FilesSavedTogetherWhoseSecondWriteFailsAreCompletedLater) {
    ASSERT_TRUE(SaveLoad::SaveStrings({{"A", "A1"}, {"B", "B1"}}));
    EXPECT_EQ(SaveLoad::LoadString("A"), "A1");
    EXPECT_EQ(SaveLoad::LoadString("B"), "B1");
    EXPECT_FALSE(fs::exists(dir_ + "/" + SaveLoad::journalName));

    // A folder in the place of B: its write fails after A's has been done.
    fs::remove(SaveLoad::GetFilePath("B"));
    fs::create_directories(SaveLoad::GetFilePath("B") + "/in-the-way");
    {
        engine::LogCapture log;
        // False does not mean that nothing changed: A already holds its new text, and the journal
        // still carries B's.
        EXPECT_FALSE(SaveLoad::SaveStrings({{"A", "A2"}, {"B", "B2"}}));
        EXPECT_TRUE(log.Contains("completed at the next save or the next start")) << log.Text();
    }
    EXPECT_EQ(SaveLoad::LoadString("A"), "A2");
    // With the folder gone B counts as missing, as it was before the save, so the journal may
    // write it.
    fs::remove_all(SaveLoad::GetFilePath("B"));
    SaveLoad::Reset();  // the next start
    EXPECT_EQ(SaveLoad::LoadString("A"), "A2");
    EXPECT_EQ(SaveLoad::LoadString("B"), "B2");
    EXPECT_FALSE(fs::exists(dir_ + "/" + SaveLoad::journalName));
}
