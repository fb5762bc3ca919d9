// The save cipher against its definition and against the OpenSSL command-line tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/file_io.h"

namespace fs = std::filesystem;
using deadlanes::AES256;
using deadlanes::CipherError;
using engine::crypto::Base64Decode;
using engine::crypto::Base64Encode;

namespace {

// Checks that AES256 enciphers to, and deciphers from, the Base64 text that `openssl enc` uses
// with a salt and an MD5-derived key. The first tests need only the code under test: they go
// through a round trip, look at the decoded bytes, or feed in broken text and expect CipherError.
// CipherToolTest then passes texts both ways through the real command, so a mistake made alike in
// Encrypt and Decrypt still shows. kToolText is a fixed sample that gives the failure cases the
// same bytes in each run, whereas Encrypt picks a new salt per call.
const std::string kPass = deadlanes::Config::kDefaultEncryptionKey;
// Made by `openssl enc -aes-256-cbc -md md5 -a -A -pass ...` from {"day":3,"balance":1200} with
// the game's passphrase. Deciphering it with "wrong passphrase" fails the padding check.
const std::string kToolText = "U2FsdGVkX1+uczu701/yi2q7ea46ygvEDu6URogpSAzuaVqYi/5+UhPu9uPRzu4r";
const std::string kToolClear = R"({"day":3,"balance":1200})";

// PKCS#7 adds 1 to 16 bytes, so a text that already fills its blocks grows by a whole one. With
// the 16 bytes of marker and salt, 15 bytes give 16 + 16 = 32, while 16 bytes give 16 + 32 = 48.
// The 5000-byte text pads to 5008, which is 313 blocks.
TEST(AesTest, RoundTripsAndUsesOneSaltedBlockLayout) {
    struct Case {
        std::string text;
        size_t cipherBytes;  // "Salted__" + salt + PKCS#7-padded ciphertext
    };
    const Case cases[] = {
        {"", 32},  // the empty text is header + one block of padding
        {"x", 32},
        {std::string(15, 'a'), 32},
        {std::string(16, 'a'), 48},
        {std::string(17, 'a'), 48},
        {"{\"playerName\":\"Zo\xC3\xAB \xE6\x97\xA5\"}", 48},  // non-ASCII UTF-8 survives
        {std::string(5000, 'z'), 16 + 5008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        std::string enc = AES256().Encrypt(c.text, kPass);
        // The text must be one unbroken line, as the tool writes it with -A.
        EXPECT_EQ(enc.find_first_of(" \r\n"), std::string::npos);
        auto raw = Base64Decode(enc);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->size(), c.cipherBytes);
        EXPECT_EQ(raw->substr(0, 8), "Salted__");
        EXPECT_EQ(AES256().Decrypt(enc, kPass), c.text);
    }
}

TEST(AesTest, EverySaltIsNewSoTheSameTextNeverEnciphersAlike) {
    std::string a = AES256().Encrypt("x", kPass), b = AES256().Encrypt("x", kPass);
    EXPECT_NE(a, b);
    // Bytes 8 to 15 are the salt, right after the eight-byte marker. Comparing them alone shows
    // that the difference between the texts starts there and not just in the ciphertext.
    EXPECT_NE(Base64Decode(a)->substr(8, 8), Base64Decode(b)->substr(8, 8));
    EXPECT_EQ(AES256().Decrypt(a, kPass), "x");
    EXPECT_EQ(AES256().Decrypt(b, kPass), "x");
}

TEST(AesTest, WhiteSpaceAroundAndInsideIsSkipped) {
    std::string enc = AES256().Encrypt("x", kPass);
    // The cuts at 10 and 17 are not multiples of four, so the breaks fall inside Base64 groups. A
    // decoder that skips white space only between groups would fail here.
    std::string wrapped = enc.substr(0, 10) + "\r\n" + enc.substr(10, 7) + " \t" + enc.substr(17);
    for (const std::string& text :
         {enc + "\n", enc + "\r\n", enc + "\n\n", "  " + enc + "\t", wrapped}) {
        EXPECT_EQ(AES256().Decrypt(text, kPass), "x") << text;
    }
}

TEST(AesTest, LeadingByteOrderMarkOfTheClearTextIsDropped) {
    // The mark is part of the enciphered text, so five bytes go in and two come back. It is
    // dropped after deciphering, which makes this the one case here where the round trip is not
    // exact.
    std::string enc = AES256().Encrypt("\xEF\xBB\xBF{}", kPass);
    EXPECT_EQ(AES256().Decrypt(enc, kPass), "{}");
}

// These give an empty string and no exception. "NotSalt!" is exactly eight bytes, just enough to
// compare with the marker and find it different; the four bytes of "Salt" are too few and throw in
// the next test.
TEST(AesTest, TextsWithoutTheSaltedHeaderDecipherToEmpty) {
    EXPECT_EQ(AES256().Decrypt("", kPass), "");
    EXPECT_EQ(AES256().Decrypt(" \n", kPass), "");
    EXPECT_EQ(AES256().Decrypt(Base64Encode("NotSalt!"), kPass), "");
    EXPECT_EQ(AES256().Decrypt(Base64Encode("Unsalted and then anything at all"), kPass), "");
}

TEST(CipherTest, DamagedOrForeignTextsFailWithAnError) {
    // The sample decodes to 48 bytes: marker, salt and two cipher blocks, for 24 bytes of clear
    // text plus 8 of padding. The cases below cut or change it at those borders.
    std::string good = *Base64Decode(kToolText);
    std::string flipped = good;
    // XOR with a nonzero value is sure to change the byte. In CBC a changed cipher byte scrambles
    // its whole block when deciphered, and the last block is the one that holds the padding.
    flipped.back() ^= 0x5A;
    const struct {
        const char* what;
        std::string text;
        std::string pass;
    } cases[] = {
        {"not Base64", "this is not base64!", kPass},
        {"Base64 without its padding", kToolText.substr(0, kToolText.size() - 1), kPass},
        {"padding in the middle", "QQ==QUFB", kPass},
        {"fewer than 8 bytes", Base64Encode("Salt"), kPass},
        {"header without a whole salt", Base64Encode("Salted__1234"), kPass},
        {"header and salt but no ciphertext", Base64Encode(good.substr(0, 16)), kPass},
        {"ciphertext not a whole block", Base64Encode(good.substr(0, good.size() - 1)), kPass},
        {"last block damaged", Base64Encode(flipped), kPass},
        {"wrong passphrase", kToolText, "wrong passphrase"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(AES256().Decrypt(c.text, c.pass), CipherError) << c.what;
    }
}

TEST(CipherTest, Base64FollowsTheStandardAlphabet) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    // These 24 bits split into the six-bit values 62, 63, 62, 63, the two places where the
    // standard and URL-safe alphabets differ.
    EXPECT_EQ(Base64Encode("\xFB\xFF\xBF"), "+/+/");
    EXPECT_EQ(Base64Decode("Zm8="), "fo");
    EXPECT_EQ(Base64Decode("+/+/"), "\xFB\xFF\xBF");
    EXPECT_FALSE(Base64Decode("Zm9v-_"));  // URL-safe alphabet is not ours
    EXPECT_FALSE(Base64Decode("Zg==="));
}

// The OpenSSL command-line tool is the reference reader and writer of this format.
class CipherToolTest : public ::testing::Test {
  protected:
    // A skip or a failed assertion here keeps the test body from running, but TearDown still runs.
    void SetUp() override {
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "openssl command not installed";
        // mkdtemp writes the name it chose over the six X characters, so it needs a buffer it may
        // change. dir_ is set only once the folder exists.
        std::string tmpl = (fs::temp_directory_path() / "deadlanes-cipher-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Through the environment: the passphrase's characters need no shell quoting.
        ::setenv("DEADLANES_TEST_PASS", kPass.c_str(), 1);
        ::setenv("DEADLANES_TEST_WRONG_PASS", "wrong passphrase", 1);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // Runs `openssl enc` on `input`; the tool's output, or nullopt when it failed.
    std::optional<std::string> Tool(const std::string& mode, const std::string& passVar,
                                    const std::string& input) {
        std::string in = dir_ + "/in", out = dir_ + "/out";
        EXPECT_TRUE(engine::WriteTextFileAtomic(in, input));
        // The digest is named because the tool's default has differed between releases, and
        // another digest would derive another key. passVar is the name of an environment variable,
        // not the passphrase.
        std::string cmd = "openssl enc " + mode +
                          " -aes-256-cbc -md md5 -a -A -pass env:" + passVar + " -in '" + in +
                          "' -out '" + out + "' 2>/dev/null";
        // The exit status decides before the output file is read, since a failed run may leave
        // partial output or that of an earlier call.
        if (std::system(cmd.c_str()) != 0) return std::nullopt;
        return engine::ReadTextFile(out);
    }
    std::string dir_;
};

TEST_F(CipherToolTest, OurTextsOpenInTheTool) {
    // The empty text matters here: Tool must return an empty string, which is not equal to the
    // nullopt of a failed run. The 3000 bytes become 4032 Base64 characters on a single line.
    for (const std::string& clear :
         {std::string(), std::string("x"), std::string(R"({"gold":5,"name":"Zo\u00eb"})"),
          std::string(3000, 'q')}) {
        std::string enc = AES256().Encrypt(clear, kPass);
        EXPECT_EQ(Tool("-d", "DEADLANES_TEST_PASS", enc), clear);
        // The file form, with its line terminator, opens too.
        EXPECT_EQ(Tool("-d", "DEADLANES_TEST_PASS", enc + "\n"), clear);
    }
}

TEST_F(CipherToolTest, TheToolsTextsOpenHere) {
    for (const std::string& clear :
         {std::string("x"), std::string(R"({"day":12,"pet":"Init"})"), std::string(100, 'w')}) {
        auto enc = Tool("-e", "DEADLANES_TEST_PASS", clear);
        ASSERT_TRUE(enc);
        EXPECT_EQ(AES256().Decrypt(*enc, kPass), clear);
    }
    EXPECT_EQ(AES256().Decrypt(kToolText, kPass), kToolClear);
}

// A wrong key is noticed only through bad padding, which by chance can look valid about once in
// 256 tries. The fixed sample keeps the outcome the same in each run, where a freshly salted text
// would fail now and then.
TEST_F(CipherToolTest, TheWrongPassphraseFailsOnBothSides) {
    EXPECT_EQ(Tool("-d", "DEADLANES_TEST_PASS", kToolText), kToolClear);
    EXPECT_FALSE(Tool("-d", "DEADLANES_TEST_WRONG_PASS", kToolText));
    EXPECT_THROW(AES256().Decrypt(kToolText, "wrong passphrase"), CipherError);
}

}  // namespace
