#pragma once
// Settings of deadlanes-server: built-in defaults, then a JSON settings file (--config), then
// the command-line flags. The passphrase must match the game's "encryptionKey" setting, since
// the server deciphers the day logs with it.
#include <cstddef>
#include <string>

namespace deadlanes::server {

struct ServerConfig {
    std::string bind = "127.0.0.1";
    int port = 8420;
    std::string sqliteFile = "deadlanes-server.db";
    std::string postgres;       // libpq conninfo; when set, PostgreSQL instead of the SQLite file
    std::string encryptionKey;  // the game's default unless the settings file sets one
    int maxRows = 100;          // rows of a board reply
    std::size_t maxRequestBytes = 256 * 1024;  // larger requests get 413
    std::string defaultCountry = "US";         // when nothing better is known
    // A request header set by a trusted proxy in front of the server with the client's country
    // ("CF-IPCountry"); empty: not used.
    std::string countryHeader;
    int threads = 8;
    int readTimeoutSeconds = 5;

    ServerConfig();
    // Reads the keys of a settings file over the current values. False with one clear line in
    // error (file, key, what was expected) for a file that cannot be read or a key that is
    // unknown or of the wrong kind.
    bool LoadFile(const std::string& path, std::string* error);
};

}  // namespace deadlanes::server
