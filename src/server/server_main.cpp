// deadlanes-server: the game server for the day logs and the leaderboard.
#include <libpq-fe.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "server/game_server.h"
#include "server/http_core.h"
#include "server/postgres_store.h"
#include "server/sqlite_store.h"

using namespace deadlanes::server;

int main(int argc, char** argv) {
    CLI::App app{
        "deadlanes-server: takes the game's day logs and serves its leaderboard.\n"
        "Point the game at it with the setting apiEndpoint = http://HOST:PORT/game/zub/",
        "deadlanes-server"};
    std::string configFile, bind, db, postgres;
    int port = 0, maxRows = 0;
    long long maxRequestBytes = 0;
    app.add_option("--port", port, "Port to listen on (default 8420)")->check(CLI::Range(1, 65535));
    app.add_option("--bind", bind, "Address to listen on (default 127.0.0.1)");
    app.add_option("--db", db, "The SQLite file (default deadlanes-server.db)");
    app.add_option("--postgres", postgres,
                   "Use PostgreSQL instead of the SQLite file (libpq conninfo, "
                   "\"host=... dbname=... user=...\"). Give no password here, where the "
                   "process list shows it: libpq takes it from PGPASSWORD or a .pgpass file "
                   "(~/.pgpass, or PGPASSFILE), or put the whole conninfo in the settings "
                   "file's \"postgres\"");
    app.add_option(
        "--config", configFile,
        "Settings file (JSON): encryptionKey, maxRows, maxRequestBytes, "
        "defaultCountry, countryHeader, trustedProxies, accessLog, threads, workers, "
        "readTimeoutSeconds, requestTimeoutSeconds, maxConnections, "
        "maxConnectionsPerAddress, maxHeaderBytes, maxHeaders, maxBodyMemoryBytes, "
        "stopSeconds, postgres, postgresConnections, postgresTimeoutMs (see the README)");
    app.add_option("--max-rows", maxRows, "Rows of a board reply (default 100)")
        ->check(CLI::Range(1, 10000));
    app.add_option("--max-request-bytes", maxRequestBytes,
                   "Largest request accepted (default and least: " +
                       std::to_string(deadlanes::UploadCode::kMaxFormBytes) +
                       ", the form of the longest day log the game sends)")
        ->check(
            CLI::Range(static_cast<long long>(deadlanes::UploadCode::kMaxFormBytes), 256LL << 20));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    ServerConfig config;
    std::string error;
    if (!configFile.empty() && !config.LoadFile(configFile, &error)) {
        std::fprintf(stderr, "deadlanes-server: %s\n", error.c_str());
        return 2;
    }
    if (port) config.port = port;
    if (!bind.empty()) config.bind = bind;
    if (!db.empty()) config.sqliteFile = db;
    if (!postgres.empty()) {
        config.postgres = postgres;
        if (PQconninfoOption* opts = PQconninfoParse(postgres.c_str(), nullptr)) {
            for (PQconninfoOption* o = opts; o->keyword; ++o)
                if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
                    std::fprintf(stderr,
                                 "deadlanes-server: warning: the password in --postgres shows in "
                                 "the process list; set PGPASSWORD, use a .pgpass file or put the "
                                 "conninfo in the settings file's \"postgres\" instead\n");
            PQconninfoFree(opts);
        }
    }
    if (maxRows) config.maxRows = maxRows;
    if (maxRequestBytes) config.maxRequestBytes = static_cast<size_t>(maxRequestBytes);

    std::unique_ptr<Store> store;
    try {
        if (!config.postgres.empty()) {
            PostgresStore::Options o;
            o.connections = config.postgresConnections;
            o.statementTimeoutMs = config.postgresTimeoutMs;
            store = std::make_unique<PostgresStore>(config.postgres, o);
        } else {
            store = std::make_unique<SqliteStore>(config.sqliteFile);
        }
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: %s\n", e.what());
        return 1;
    }

    // Stop cleanly on Ctrl-C or a termination signal: the main thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    GameServer server(config, *store);
    HttpCore http(server.Limits(), server.Handlers());
    std::FILE* accessLog = nullptr;
    if (config.accessLog == "-") {
        accessLog = stdout;
    } else if (!config.accessLog.empty()) {
        accessLog = std::fopen(config.accessLog.c_str(), "a");
        if (!accessLog) {
            std::fprintf(stderr,
                         "deadlanes-server: cannot open the access log %s: %s; give another "
                         "file with the setting accessLog (\"\" for none)\n",
                         config.accessLog.c_str(), std::strerror(errno));
            return 1;
        }
    }
    http.SetAccessLog(accessLog);
    if (!http.Start(&error)) {
        std::fprintf(stderr, "deadlanes-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("deadlanes-server: listening on http://%s:%d/game/zub/ with %s\n",
                config.bind.c_str(), http.port(), store->Describe().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&signals, &sig);
    std::printf("deadlanes-server: stopping (%s)\n", sig == SIGTERM ? "SIGTERM" : "SIGINT");
    std::fflush(stdout);
    if (!http.Stop()) {
        std::printf("deadlanes-server: stopped with requests still waiting on %s after %d s\n",
                    store->Describe().c_str(), config.stopSeconds);
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::printf("deadlanes-server: stopped (%lld logs stored)\n", store->LogCount());
    std::fflush(stdout);
    if (accessLog && accessLog != stdout) std::fclose(accessLog);
    return 0;
}
