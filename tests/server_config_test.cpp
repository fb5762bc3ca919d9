// The server's settings file: every key sets its field, and a mistake stops the start with one
// line naming the file, the key and what was expected (a near miss of a key is named).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "server/server_config.h"
#include "support/fresh_data_folder.h"

using deadlanes::server::ServerConfig;

namespace {

// Sits on FreshDataFolder for dir_, the folder both tests write into, so a test needs no cleanup
// of its own.
class ServerConfigFile : public deadlanes::testing::FreshDataFolder {
  protected:
    // The unnamed stream is closed at the end of its statement, so the text is on disk before the
    // path is handed to LoadFile. Opening truncates, so a loop may call this again and again in
    // one folder.
    std::string Write(const std::string& text) {
        const std::string path = dir_ + "/server.json";
        std::ofstream(path) << text;
        return path;
    }
};

}  // namespace

TEST_F(ServerConfigFile, EveryKindOfKeySetsItsFieldAndTheRestKeepTheirDefaults) {
    ServerConfig config;
    std::string error;
    const std::string path = Write(R"({
        // comments are allowed
        "port": 9000, "bind": "0.0.0.0", "maxBodyMemoryBytes": 1073741824,
        "trustedProxies": ["10.0.0.1", "10.0.0.2"], "maxConnectionsPerAddress": 0,
        "encryptionKey": "another passphrase" })");
    ASSERT_TRUE(config.LoadFile(path, &error)) << error;
    EXPECT_EQ(config.port, 9000);
    EXPECT_EQ(config.bind, "0.0.0.0");
    // 1073741824 is 2 to the 30th, so the value must arrive whole, not rounded or cut.
    EXPECT_EQ(config.maxBodyMemoryBytes, 1u << 30);
    EXPECT_EQ(config.trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    // Zero is a valid value for this key, while "port" refuses it in the next test.
    EXPECT_EQ(config.maxConnectionsPerAddress, 0);
    EXPECT_EQ(config.encryptionKey, "another passphrase");
    // maxRows is absent from the file. Comparing with a fresh ServerConfig keeps the check true
    // when the default changes.
    EXPECT_EQ(config.maxRows, ServerConfig().maxRows);
}

TEST_F(ServerConfigFile, AMistakeIsOneLineNamingTheFileTheKeyAndWhatWasExpected) {
    struct Case {
        const char* text;
        // A prefix of the message, so a case may stop partway through the list of known keys.
        const char* line;  // after "<path>: "
    } cases[] = {
        {R"({ "maxRow": 5 })",
         "unknown setting \"maxRow\" (did you mean \"maxRows\"?); known: "
         "encryptionKey, bind, port"},
        {R"({ "colour": 5 })", "unknown setting \"colour\"; known: encryptionKey"},
        {R"({ "port": 0 })", "\"port\": expected a whole number from 1 to 65535"},
        {R"({ "port": "80" })", "\"port\": expected a whole number from 1 to 65535"},
        {R"({ "workers": 2.5 })", "\"workers\": expected a whole number from 1 to 1024"},
        {R"({ "bind": 5 })", "\"bind\": expected a text"},
        {R"({ "trustedProxies": "10.0.0.1" })", "\"trustedProxies\": expected a list of addr"},
        {R"({ "trustedProxies": ["10.0.0.1", ""] })", "\"trustedProxies\": expected a list"},
        {R"({ "encryptionKey": "" })", "\"encryptionKey\": must not be empty"},
        {R"([1, 2])", "expected one JSON object of settings"},
        {R"({ "port": )", "not valid JSON: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ServerConfig config;
        std::string error;
        const std::string path = Write(c.text);
        EXPECT_FALSE(config.LoadFile(path, &error));
        // rfind with position 0 can match at the very start or not at all, which makes this a
        // "starts with" check.
        EXPECT_EQ(error.rfind(path + ": " + c.line, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    ServerConfig config;
    std::string error;
    // Here the whole message is compared, so its wording is fixed exactly.
    EXPECT_FALSE(config.LoadFile(dir_ + "/missing.json", &error));
    EXPECT_EQ(error, dir_ + "/missing.json: cannot be read (does it exist?)");
}
