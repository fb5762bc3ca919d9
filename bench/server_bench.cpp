// The game server under load on loopback: day log uploads and board requests per second from
// many concurrent clients, with SQLite and with PostgreSQL (a throw-away server), and the time
// of one board request with 100 000 stored campaigns.
//   build/release/deadlanes_bench --benchmark_filter=Server
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/aes256.h"
#include "data/config.h"
#include "server/game_server.h"
#include "server/http_core.h"
#include "server/postgres_store.h"
#include "server/sqlite_store.h"
#include "support/throwaway_postgres.h"

namespace {

using namespace deadlanes::server;

// Builds encrypted, percent-escaped day log forms and drives the server with them, over HTTP for
// uploads and board reads and by direct call for the large board. The HTTP benchmarks share one
// lazily started server per backend, while each of their threads opens its own connection. A
// shared atomic number makes every generated campaign distinct, across threads and repeated calls.
// The large-board benchmark builds and fills a store of its own instead.
std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would be undefined for isalnum and would index before the
    // start of hex.
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: '+' is 0x2B and becomes %2B; left bare, a form decoder would read
            // it as a space.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The first day of a new campaign of a new player, who asks for a credential: every upload
// passes the server's checks and is stored and ranked.
std::string LogForm(long long n) {
    // n names both player and campaign, so a new n is always a new pair. The income jumps about
    // below 3000: n = 1 gives 1919, n = 2 gives 838.
    std::string json = R"({"playerGuid":"player-)" + std::to_string(n) +
                       R"(","playerName":"Bench","campaignGuid":"bench-)" + std::to_string(n) +
                       R"(","day":1,"totalIncome":)" + std::to_string((n * 7919) % 3000) +
                       R"(,"goldUsed":0})";
    return "data=" +
           Escape(deadlanes::AES256().Encrypt(json, deadlanes::Config::kDefaultEncryptionKey)) +
           "&credential=";
}

// One server per backend for the whole run, on its own port.
struct Running {
    std::unique_ptr<deadlanes::testing::ThrowawayPostgres> pg;
    std::string dir;
    std::unique_ptr<Store> store;
    std::unique_ptr<GameServer> server;
    std::unique_ptr<HttpCore> http;
    int port = 0;
    // Why the backend could not start; empty means it is usable. Connect checks it before using
    // the port.
    std::string skip;
    std::atomic<long long> next{0};
    // Users go before what they use: the HTTP side calls the server's handlers, the server works
    // on the store, and the store has its file in dir. pg is the first member, so it is destroyed
    // last, after the store has let go of it.
    ~Running() {
        http.reset();
        server.reset();
        store.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// The lock is held through the whole start, so of sixteen threads arriving together one builds the
// server and the rest wait for it. A failed start stays in the map too, with its reason, and is
// not tried again. The pointer stays valid until the program exits, because the map owns the
// object and nothing erases it.
Running* Server(const std::string& backend) {
    static std::mutex m;
    static std::map<std::string, std::unique_ptr<Running>> all;
    std::lock_guard lock(m);
    auto& r = all[backend];
    if (r) return r.get();
    r = std::make_unique<Running>();
    ServerConfig config;
    config.threads = 4;
    config.workers = 16;
    if (backend == "PostgreSQL") {
        r->pg = std::make_unique<deadlanes::testing::ThrowawayPostgres>();
        if (!r->pg->ok()) {
            r->skip = "no PostgreSQL: " + r->pg->why();
            return r.get();
        }
        r->store = std::make_unique<PostgresStore>(r->pg->conninfo(), 16);
    } else {
        // mkdtemp overwrites the X's in place, so this must be a writable string, and it holds the
        // real folder name afterwards.
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-bench-XXXXXX").string();
        r->dir = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
        r->store = std::make_unique<SqliteStore>(r->dir + "/server.db");
    }
    // Port 0 lets the system pick a free one; the real number is read back after Start.
    config.port = 0;
    config.maxConnectionsPerAddress = 0;
    config.playerUploadBurst = 0;  // one address sends them all
    config.addressUploadBurst = 0;
    r->server = std::make_unique<GameServer>(config, *r->store);
    r->http = std::make_unique<HttpCore>(r->server->Limits(), r->server->Handlers());
    std::string error;
    if (!r->http->Start(&error)) {
        r->skip = error;
        return r.get();
    }
    r->port = r->http->port();
    // A board worth reading: a thousand campaigns.
    for (int i = 0; i < 1000; ++i)
        r->server->AddLog(LogForm(r->next++), "application/x-www-form-urlencoded");
    return r.get();
}

// One kept-alive connection to the server, or none (the benchmark marked skipped) when the
// backend could not start.
std::unique_ptr<httplib::Client> Connect(benchmark::State& state, const Running& r) {
    if (!r.skip.empty()) {
        state.SkipWithError(r.skip.c_str());
        return nullptr;
    }
    auto client = std::make_unique<httplib::Client>("127.0.0.1", r.port);
    client->set_keep_alive(true);
    // Small requests go out at once instead of waiting to be merged with later data.
    client->set_tcp_nodelay(true);
    return client;
}

void ServerUpload(benchmark::State& state, const std::string& backend) {
    Running* r = Server(backend);
    std::unique_ptr<httplib::Client> client = Connect(state, *r);
    if (!client) return;
    std::vector<std::string> bodies;
    // Encrypting happens here, before the timed loop, so the client's own work on the forms stays
    // out of the result. The numbers go on from the shared counter: after the 1000 seeded
    // campaigns the first is 10001000.
    for (int i = 0; i < 256; ++i) bodies.push_back(LogForm(r->next++ + 10000000));
    size_t i = 0;
    for (auto _ : state) {
        // Each upload is a new campaign day: the store really writes.
        if (i == bodies.size()) {
            // All 256 forms are used up; sending them again would repeat campaigns already
            // uploaded, so new ones are made off the clock.
            state.PauseTiming();
            for (auto& b : bodies) b = LogForm(r->next++ + 10000000);
            i = 0;
            state.ResumeTiming();
        }
        auto res = client->Post("/game/zub//api.php?action=AddLog", bodies[i++],
                                "application/x-www-form-urlencoded");
        if (!res || res->status != 200) state.SkipWithError("upload failed");
    }
    // The library adds up the items of all threads, so the reported rate is the server's total,
    // not one client's.
    state.SetItemsProcessed(state.iterations());
}

// Reads from the same server that ServerUpload writes to. Run alone it meets the 1000 seeded
// campaigns; run after the uploads, their campaigns are in the store as well, so compare figures
// only between runs with the same filter.
void ServerBoard(benchmark::State& state, const std::string& backend) {
    Running* r = Server(backend);
    std::unique_ptr<httplib::Client> client = Connect(state, *r);
    if (!client) return;
    for (auto _ : state) {
        auto res = client->Get("/game/zub//api.php?action=GetRanking&type=normal");
        if (!res || res->status != 200) state.SkipWithError("board failed");
        benchmark::DoNotOptimize(res->body.size());
    }
    state.SetItemsProcessed(state.iterations());
}

// The board query itself with 100 000 campaigns of 100 000 players in the store.
void ServerBoardOf100k(benchmark::State& state, const std::string& backend) {
    // Declared before the store so that it outlives it on every way out of the function.
    std::unique_ptr<deadlanes::testing::ThrowawayPostgres> pg;
    std::unique_ptr<Store> store;
    std::string dir;
    if (backend == "PostgreSQL") {
        pg = std::make_unique<deadlanes::testing::ThrowawayPostgres>();
        if (!pg->ok()) {
            state.SkipWithError(pg->why().c_str());
            return;
        }
        store = std::make_unique<PostgresStore>(pg->conninfo(), 8);
    } else {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-bench-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
        store = std::make_unique<SqliteStore>(dir + "/server.db");
    }
    // The library may call this function several times to settle the iteration count, and each
    // call fills a new store.
    const int total = 100000, writers = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t)
        threads.emplace_back([&, t] {
            // Writers take every eighth number, writer 3 for instance 3, 11, 19, so together they
            // cover the range without overlap or a shared counter.
            for (int n = t; n < total; n += writers) {
                CampaignLog l;
                l.playerGuid = "p" + std::to_string(n);
                l.campaignGuid = "c" + std::to_string(n);
                l.playerName = "Player " + std::to_string(n);
                l.country = "DE";
                l.day = 1 + n % 40;
                l.totalIncome = (static_cast<long long>(n) * 7919) % 5000000;
                l.usedGold = n % 5 == 0;
                l.record = "{}";
                // Straight into the store, with no form, decryption or HTTP on the way.
                store->AddLog(l);
            }
        });
    // The board is timed only once all the writers are done.
    for (auto& t : threads) t.join();
    ServerConfig config;
    GameServer server(config, *store);
    for (auto _ : state) {
        Reply r = server.GetRanking("normal");
        benchmark::DoNotOptimize(r.body.size());
    }
    // Counted before the store is closed; it shows whether the full 100 000 were really stored.
    state.counters["campaigns"] = static_cast<double>(store->LogCount());
    store.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

}  // namespace

// Wall time, because the client threads spend much of a request waiting, which CPU time would
// leave out.
BENCHMARK_CAPTURE(ServerUpload, SQLite, std::string("SQLite"))->Threads(16)->UseRealTime();
BENCHMARK_CAPTURE(ServerUpload, PostgreSQL, std::string("PostgreSQL"))->Threads(16)->UseRealTime();
BENCHMARK_CAPTURE(ServerBoard, SQLite, std::string("SQLite"))->Threads(16)->UseRealTime();
BENCHMARK_CAPTURE(ServerBoard, PostgreSQL, std::string("PostgreSQL"))->Threads(16)->UseRealTime();
BENCHMARK_CAPTURE(ServerBoardOf100k, SQLite, std::string("SQLite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ServerBoardOf100k, PostgreSQL, std::string("PostgreSQL"))
    ->Unit(benchmark::kMillisecond);
