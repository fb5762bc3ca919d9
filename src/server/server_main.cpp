// deadlanes-server: the game server for the day logs and the leaderboard.
#include <httplib.h>
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "server/game_server.h"
#include "server/postgres_store.h"
#include "server/sqlite_store.h"

using namespace deadlanes::server;

// Settings come in layers: defaults, then the file, then the flags. Returns 2 for a settings file
// that fails to load, 1 when the store, the port or the listen loop fails, and 0 after a normal
// stop.
int main(int argc, char** argv) {
    CLI::App app{
        "deadlanes-server: takes the game's day logs and serves its leaderboard.\n"
        "Point the game at it with the setting apiEndpoint = http://HOST:PORT/game/zub/",
        "deadlanes-server"};
    std::string configFile, bind, db, postgres;
    // Zero stands for a flag that was not given. The range checks below refuse 0 on the command
    // line, so the two cannot be confused.
    int port = 0, maxRows = 0;
    long long maxRequestBytes = 0;
    app.add_option("--port", port, "Port to listen on (default 8420)")->check(CLI::Range(1, 65535));
    app.add_option("--bind", bind, "Address to listen on (default 127.0.0.1)");
    app.add_option("--db", db, "The SQLite file (default deadlanes-server.db)");
    app.add_option("--postgres", postgres,
                   "Use PostgreSQL instead of the SQLite file (libpq conninfo, "
                   "\"host=... dbname=...\")");
    app.add_option("--config", configFile,
                   "Settings file (JSON): encryptionKey, maxRows, maxRequestBytes, "
                   "defaultCountry, countryHeader, threads, ...");
    app.add_option("--max-rows", maxRows, "Rows of a board reply (default 100)")
        ->check(CLI::Range(1, 10000));
    app.add_option("--max-request-bytes", maxRequestBytes,
                   "Largest request accepted (default 262144)")
        ->check(CLI::Range(1024LL, 64LL << 20));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives here as a ParseError; exit prints the help or the error and returns
        // the matching code.
        return app.exit(e);
    }

    ServerConfig config;
    std::string error;
    if (!configFile.empty() && !config.LoadFile(configFile, &error)) {
        std::fprintf(stderr, "deadlanes-server: %s\n", error.c_str());
        return 2;
    }
    // Only flags that were given replace a value: with port 9000 in the file and no --port, the
    // server listens on 9000. An empty string counts as not given.
    if (port) config.port = port;
    if (!bind.empty()) config.bind = bind;
    if (!db.empty()) config.sqliteFile = db;
    if (!postgres.empty()) config.postgres = postgres;
    if (maxRows) config.maxRows = maxRows;
    if (maxRequestBytes) config.maxRequestBytes = static_cast<size_t>(maxRequestBytes);

    std::unique_ptr<Store> store;
    try {
        if (!config.postgres.empty())
            store = std::make_unique<PostgresStore>(config.postgres, config.threads);
        else
            store = std::make_unique<SqliteStore>(config.sqliteFile);
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: %s\n", e.what());
        return 1;
    }

    // Stop cleanly on Ctrl-C or a termination signal: a thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask must be set before the waiter and the pool threads start, because new threads
    // inherit it; a thread with these signals unblocked could take one and end the process before
    // sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server http;
    // The lambda holds config by reference, so config must outlive http; declaring it first
    // ensures that.
    http.new_task_queue = [&config] {
        return new httplib::ThreadPool(static_cast<size_t>(config.threads));
    };
    GameServer server(config, *store);
    server.Mount(http);
    // Binding comes before the waiter starts, since returning here with a joinable std::thread
    // would terminate the process.
    if (!http.bind_to_port(config.bind.c_str(), config.port)) {
        std::fprintf(stderr,
                     "deadlanes-server: cannot listen on %s:%d (in use, or not an address of "
                     "this machine); choose another with --port or --bind\n",
                     config.bind.c_str(), config.port);
        return 1;
    }
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        http.stop();
    });
    std::printf("deadlanes-server: listening on http://%s:%d/game/zub/ with %s\n",
                config.bind.c_str(), config.port, store->Describe().c_str());
    std::fflush(stdout);
    bool ok = http.listen_after_bind();
    if (waiter.joinable()) {
        // The listen loop can also end without a signal; this one wakes the waiter from sigwait so
        // that join does not hang.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    }
    std::printf("deadlanes-server: stopped (%lld logs stored)\n", store->LogCount());
    return ok ? 0 : 1;
}
