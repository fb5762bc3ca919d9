#pragma once
// Settings of deadlanes-server: built-in defaults, then a JSON settings file (--config), then
// the command-line flags. The passphrase must match the game's "encryptionKey" setting, since
// the server deciphers the day logs with it.
#include <cstddef>
#include <string>
#include <vector>

#include "online/upload_reply.h"

namespace deadlanes::server {

struct ServerConfig {
    std::string bind = "127.0.0.1";
    int port = 8420;
    std::string sqliteFile = "deadlanes-server.db";
    std::string postgres;       // libpq conninfo; when set, PostgreSQL instead of the SQLite file
    std::string encryptionKey;  // the game's default unless the settings file sets one
    int maxRows = 100;          // rows of a board reply
    // Larger requests get 413. Never below the form of the longest day log the game sends
    // (UploadCode::kMaxFormBytes), since the game drops a log refused as too large.
    std::size_t maxRequestBytes = UploadCode::kMaxFormBytes;
    std::string defaultCountry = "US";  // when nothing better is known
    // A request header set by a trusted proxy in front of the server with the client's country
    // ("CF-IPCountry"); empty: not used.
    std::string countryHeader;
    // The addresses of those proxies: the country header of anyone else is not believed.
    std::vector<std::string> trustedProxies;
    // How the HTTP side holds up under many, idle, slow or hostile clients (server/http_core.h).
    int threads = 4;                             // event threads: they hold every connection
    int workers = 64;                            // requests waiting on the store at once
    int readTimeoutSeconds = 10;                 // a connection with nothing to read is closed
    int requestTimeoutSeconds = 30;              // a whole request, however slowly it trickles in
    int maxConnections = 10000;                  // at once, in all
    int maxConnectionsPerAddress = 256;          // 0: no limit (behind a proxy: every client is it)
    std::size_t maxHeaderBytes = 16384;          // larger headers get 431
    int maxHeaders = 64;                         // more header lines get 431
    std::size_t maxBodyMemoryBytes = 64u << 20;  // of all bodies being received at once (503)
    // Where each request is logged: "-" standard output, "" nowhere, else a file (appended).
    std::string accessLog = "-";
    int postgresConnections = 8;   // the PostgreSQL pool of this process
    int postgresTimeoutMs = 5000;  // a statement, and a wait for a free connection
    int stopSeconds = 5;           // on SIGTERM, requests in flight may finish within this
    // Uploads per player and per client address: a burst of this many, then this many an hour
    // (a burst of 0: no limit). A day takes minutes to play; the burst lets a game send the logs
    // that waited in its outbox.
    int playerUploadBurst = 40;
    int playerUploadsPerHour = 120;
    int addressUploadBurst = 400;
    int addressUploadsPerHour = 3600;

    ServerConfig();
    // Reads the keys of a settings file over the current values. False with one clear line in
    // error (file, key, what was expected) for a file that cannot be read or a key that is
    // unknown or of the wrong kind.
    bool LoadFile(const std::string& path, std::string* error);
};

}  // namespace deadlanes::server
