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

namespace {

// Warns when a password is given on the command line, where the process list shows it.
void WarnOfAPasswordInTheFlags(const std::string& conninfo) {
    // Splits the conninfo without connecting. The result is null for a text libpq cannot parse,
    // and then no warning is given.
    PQconninfoOption* opts = PQconninfoParse(conninfo.c_str(), nullptr);
    if (!opts) return;
    // The array ends with an entry whose keyword is null. Options the conninfo does not mention
    // are listed too, with a null val, hence the test before the text is looked at.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            std::fprintf(stderr,
                         "deadlanes-server: warning: the password in --postgres shows in "
                         "the process list; set PGPASSWORD, use a .pgpass file or put the "
                         "conninfo in the settings file's \"postgres\" instead\n");
    // libpq allocated the array and its texts, so they go back through its own function.
    PQconninfoFree(opts);
}

// The settings: built-in, then the settings file, then the flags. Returns an exit code when
// the server must not start (help asked for, or a mistake, already told), else -1.
// An operator's command instead of serving: hide a player's entries from the boards, or show
// them again.
struct Command {
    std::string name;  // "" to serve
    // Both commands fill player. The reason comes from hide alone and stays empty for unhide.
    std::string player, reason;
};

// The flags land in local variables and are copied over config after the settings file has been
// read, so a flag wins wherever --config stands on the command line. With "port": 9000 in the
// file, --port 8421 gives 8421, and no flag gives 9000.
int ReadSettings(int argc, char** argv, ServerConfig& config, Command& command) {
    CLI::App app{
        "deadlanes-server: takes the game's day logs and serves its leaderboard.\n"
        "Point the game at it with the setting apiEndpoint = http://HOST:PORT/game/zub/",
        "deadlanes-server"};
    std::string configFile, bind, db, postgres;
    // 0 means the flag was not given. The ranges checked for both flags start at 1, so a given
    // value cannot be mistaken for it.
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
    CLI::App* hide = app.add_subcommand(
        "hide",
        "Hide a player's entries from every board (their uploads are still taken), "
        "then exit; works while the server runs on the same store");
    hide->add_option("player", command.player, "The player's guid (the board's playerGuid)")
        ->required();
    hide->add_option("--reason", command.reason, "Why, kept in the store for the operators");
    CLI::App* unhide =
        app.add_subcommand("unhide", "Show a hidden player's entries on the boards again");
    unhide->add_option("player", command.player, "The player's guid")->required();
    // Lets the main options follow the subcommand, as in hide GUID --db FILE. Without it --db
    // would be refused there as unknown to hide.
    hide->fallthrough();
    unhide->fallthrough();
    // At most one subcommand. With none, command.name stays empty and main goes on to serve.
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
        if (hide->parsed()) command.name = "hide";
        if (unhide->parsed()) command.name = "unhide";
    } catch (const CLI::ParseError& e) {
        // Prints the help or the mistake and gives 0 for help, another code for a mistake. Neither
        // is -1, so main ends with it.
        return app.exit(e);
    }
    std::string error;
    if (!configFile.empty() && !config.LoadFile(configFile, &error)) {
        std::fprintf(stderr, "deadlanes-server: %s\n", error.c_str());
        // A different code from the 1 that main returns when the store, the access log or the HTTP
        // side fails.
        return 2;
    }
    if (port) config.port = port;
    // An empty text counts as not given, here and for --db and --postgres. So --postgres "" does
    // not take a server back to SQLite when the settings file names a PostgreSQL conninfo.
    if (!bind.empty()) config.bind = bind;
    if (!db.empty()) config.sqliteFile = db;
    if (!postgres.empty()) {
        config.postgres = postgres;
        // Checked for the flag alone: a conninfo from the settings file does not show in the
        // process list.
        WarnOfAPasswordInTheFlags(postgres);
    }
    if (maxRows) config.maxRows = maxRows;
    if (maxRequestBytes) config.maxRequestBytes = static_cast<size_t>(maxRequestBytes);
    return -1;
}

// The store the settings name; nullptr (and the reason told) when it cannot be opened.
std::unique_ptr<Store> OpenStore(const ServerConfig& config) {
    try {
        // A conninfo takes precedence, from the file or the flag alike, and sqliteFile then goes
        // unused, even one given with --db.
        if (config.postgres.empty()) return std::make_unique<SqliteStore>(config.sqliteFile);
        PostgresStore::Options o;
        o.connections = config.postgresConnections;
        o.statementTimeoutMs = config.postgresTimeoutMs;
        return std::make_unique<PostgresStore>(config.postgres, o);
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: %s\n", e.what());
        return nullptr;
    }
}

// Where each request is logged: standard output, a file appended to, or nowhere. False (told)
// when the file cannot be opened.
bool OpenAccessLog(const ServerConfig& config, std::FILE*& log) {
    log = nullptr;
    if (config.accessLog == "-") {
        log = stdout;
    } else if (!config.accessLog.empty()) {
        // Append mode keeps the lines of earlier runs when the server restarts.
        log = std::fopen(config.accessLog.c_str(), "a");
        if (!log) {
            std::fprintf(stderr,
                         "deadlanes-server: cannot open the access log %s: %s; give another "
                         "file with the setting accessLog (\"\" for none)\n",
                         config.accessLog.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ServerConfig config;
    Command command;
    // -1 means go on. Any code from 0 up ends the process here, before a store is opened.
    if (int code = ReadSettings(argc, argv, config, command); code >= 0) return code;
    std::unique_ptr<Store> store = OpenStore(config);
    if (!store) return 1;
    if (!command.name.empty()) {
        bool hidden = command.name == "hide";
        try {
            // One call serves both commands, with hidden false for unhide. False back means the
            // store does not know the player, and an exception means the store itself failed.
            if (!store->Hide(command.player, hidden, command.reason)) {
                std::fprintf(stderr,
                             "deadlanes-server: %s has no player \"%s\"; give the playerGuid of "
                             "the player's row as the board lists it\n",
                             store->Describe().c_str(), command.player.c_str());
                return 1;
            }
        } catch (const StoreFailure& e) {
            std::fprintf(stderr, "deadlanes-server: %s\n", e.what());
            return 1;
        }
        std::printf("deadlanes-server: player \"%s\" is %s on every board of %s\n",
                    command.player.c_str(), hidden ? "hidden" : "shown again",
                    store->Describe().c_str());
        return 0;
    }

    // Stop cleanly on Ctrl-C or a termination signal: the main thread waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the mask of the thread that starts it, so this must come before
    // http.Start. A thread with these signals unblocked could take one with its default action,
    // which ends the process before sigwait sees it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which ends a process by
    // default. Ignored, it leaves the write to fail with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // Locals are destroyed in reverse order, so http goes before the server whose handlers it was
    // given, and the server before the store it works on. Keep the declarations in this order.
    GameServer server(config, *store);
    HttpCore http(server.Limits(), server.Handlers());
    std::FILE* accessLog = nullptr;
    // Opened before http.Start, so that a wrong path ends the process before it listens.
    if (!OpenAccessLog(config, accessLog)) return 1;
    http.SetAccessLog(accessLog);
    if (std::string error; !http.Start(&error)) {
        std::fprintf(stderr, "deadlanes-server: %s\n", error.c_str());
        return 1;
    }
    std::printf("deadlanes-server: listening on http://%s:%d/game/zub/ with %s\n",
                config.bind.c_str(), http.port(), store->Describe().c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush this line could stay
    // unseen while the server runs.
    std::fflush(stdout);
    int sig = 0;
    // Sleeps until one of the blocked signals is pending, then takes it and says which.
    sigwait(&signals, &sig);
    std::printf("deadlanes-server: stopping (%s)\n", sig == SIGTERM ? "SIGTERM" : "SIGINT");
    std::fflush(stdout);
    if (!http.Stop()) {
        std::printf("deadlanes-server: stopped with requests still waiting on %s after %d s\n",
                    store->Describe().c_str(), config.stopSeconds);
        std::fflush(stdout);
        // Requests are still using the store, and a normal return would destroy it, the server and
        // http under them. _Exit runs no destructors and flushes no buffers, hence the flush just
        // before.
        std::_Exit(0);
    }
    std::printf("deadlanes-server: stopped (%lld logs stored)\n", store->LogCount());
    std::fflush(stdout);
    // Reached once Stop has succeeded. The test leaves out standard output, which was not opened
    // here, and the null of a server without an access log.
    if (accessLog && accessLog != stdout) std::fclose(accessLog);
    return 0;
}
