// The game server's HTTP side on loopback under idle, slow and hostile clients: what a request
// may use is bounded, nobody holds up the others, and the port is its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/net/http_request.h"
#include "server/game_server.h"
#include "server/http_core.h"
#include "server/sqlite_store.h"
#include "support/run_command.h"

namespace {

using namespace deadlanes::server;
namespace UploadCode = deadlanes::UploadCode;
using Clock = std::chrono::steady_clock;

// Based on the steady clock, so a change of the system time during a test cannot stretch or shrink
// a measured span.
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A raw TCP connection to the server, for what no well-behaved client sends.
class Raw {
  public:
    // Binding to `from` before connecting sets the address the server sees, so one machine can
    // play several clients. The local port stays 0, which lets the system pick one. A failed
    // connect is not reported here; connected() tells.
    explicit Raw(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two copies would both close the same descriptor, and the second close could hit a socket
    // opened since.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool connected() const { return connected_; }
    // False once the server has closed the connection.
    bool Send(const std::string& s) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test program. A partly accepted text also counts as failure.
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
    }
    // What arrives until the server closes or `seconds` pass; closed() tells which.
    std::string Read(double seconds) {
        std::string out;
        auto start = Clock::now();
        while (Seconds(start) < seconds) {
            pollfd p{fd_, POLLIN, 0};
            // Waits in slices of 50 ms so that the deadline is looked at again even when nothing
            // arrives. The call can therefore overrun `seconds` by about one slice.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[65536];
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value an error such as a reset; both count
            // as closed. Bytes received before that are still returned.
            if (n <= 0) {
                closed_ = true;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    bool closed() const { return closed_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

// In "HTTP/1.1 200 OK" the code is the three characters from offset 9, so a reply needs at least
// 12. Anything shorter gives "", which the tests use as the mark of a connection that got no
// answer.
std::string Status(const std::string& reply) {
    return reply.size() >= 12 ? reply.substr(9, 3) : "";
}

// The body starts after the first blank line; the 4 skips the two line ends themselves. A reply
// cut off inside its headers gives "".
std::string Body(const std::string& reply) {
    size_t p = reply.find("\r\n\r\n");
    return p == std::string::npos ? "" : reply.substr(p + 4);
}

const std::string kRanking = "/game/zub//api.php?action=GetRanking&type=";
const std::string kAddLog = "/game/zub//api.php?action=AddLog";

// The real server's HTTP side and routes in this process, on a fresh SQLite file.
class HttpTest : public ::testing::Test {
  protected:
    // Prepares the folder and the settings but starts nothing, so a test can still change config_
    // before it calls Start. Port 0 lets the system choose, and the tests ask http_->port() for
    // the result.
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-http-XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, which is why dir_ is assigned after
        // the call.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        config_.port = 0;
        config_.threads = 2;
        config_.workers = 4;
    }
    void TearDown() override {
        // The reverse of the order in Start: the HTTP side was built on the server's handlers and
        // the server on the store, so whatever is used by another goes later. The folder is
        // removed last, once the store in it is closed.
        http_.reset();
        server_.reset();
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Call it once per test, after the settings are in place: the limits are taken from the server
    // while the HTTP side is being built.
    void Start() {
        store_ = std::make_unique<SqliteStore>(dir_ + "/server.db");
        server_ = std::make_unique<GameServer>(config_, *store_);
        http_ = std::make_unique<HttpCore>(server_->Limits(), server_->Handlers());
        std::string error;
        ASSERT_TRUE(http_->Start(&error)) << error;
    }
    // The game's own form of a log (engine::net::FormField, as its upload sends it).
    static std::string Form(const std::string& data) {
        return engine::net::FormField("data", data);
    }
    std::unique_ptr<httplib::Client> Client() {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", http_->port());
        // The timeouts turn a hung server into an empty result that ASSERT_TRUE(res) catches,
        // instead of a test that stands still.
        c->set_connection_timeout(5);
        c->set_read_timeout(10);
        return c;
    }

    ServerConfig config_;
    std::string dir_;
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<GameServer> server_;
    std::unique_ptr<HttpCore> http_;
};

TEST_F(HttpTest, IdleAndSlowConnectionsDoNotHoldUpANewClient) {
    config_.maxConnectionsPerAddress = 0;
    Start();
    // Many more idle connections than threads, and slow senders mid-header and mid-body.
    std::vector<std::unique_ptr<Raw>> idle, slow;
    for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<Raw>(http_->port()));
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<Raw>(http_->port()));
        // Odd senders stop inside the request line and even ones after 2 of 5000 body bytes, ten
        // of each kind.
        slow.back()->Send(i % 2 ? "GET /game/zub//api.php?action=GetR"
                                : "POST " + kAddLog +
                                      " HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nda");
    }
    std::vector<double> times;
    auto client = Client();
    for (int i = 0; i < 30; ++i) {
        // One more byte per round keeps the slow senders active without completing a request:
        // after 30 rounds a body holds 32 of its 5000 bytes.
        for (auto& s : slow) s->Send("t");
        auto start = Clock::now();
        auto res = client->Get(kRanking);
        times.push_back(Seconds(start));
        ASSERT_TRUE(res) << "no answer with idle and slow connections open";
        EXPECT_EQ(res->status, 200);
    }
    // Sorting puts the slowest request last, and that one is checked; an average could hide a
    // single long stall.
    std::sort(times.begin(), times.end());
    // Generous for a loaded machine and the sanitizers; a thread per connection takes seconds.
    EXPECT_LT(times.back(), 0.5) << "slowest board request with 320 idle or slow connections";
}

TEST_F(HttpTest, EveryRequestIsBoundedWhateverItsFraming) {
    // Ties the request limit to the form limit, so a declared length of kMaxFormBytes + 1 is the
    // smallest one that must be refused.
    config_.maxRequestBytes = UploadCode::kMaxFormBytes;
    Start();
    const std::string head = "POST " + kAddLog +
                             " HTTP/1.1\r\nHost: x\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\n";
    std::string manyHeaders, longHeader = "X-Long: " + std::string(64 * 1024, 'h') + "\r\n";
    for (int i = 0; i < 100; ++i) manyHeaders += "X-H" + std::to_string(i) + ": 1\r\n";
    // Chunk sizes are written in hexadecimal: "10000" announces 0x10000, or 65536, bytes. The
    // closing chunk of size 0 is not sent, so this body has no end of its own.
    std::string chunk = "10000\r\n" + std::string(0x10000, 'A') + "\r\n";
    struct Case {
        const char* what;
        std::string start;   // sent first
        std::string repeat;  // then sent again and again until the server answers or closes
        const char* status;  // expected status, or "" for a closed connection
        // The empty status stands for the chunked case, where the connection closes with no reply;
        // its code is nullptr, which skips the look into the body.
        const char* code;    // the refusal's code when answered
    } cases[] = {
        {"header too long", head + longHeader, "", "431", nullptr},
        {"header lines without end", head, "X-More: " + std::string(1000, 'm') + "\r\n", "431",
         nullptr},
        {"too many header lines", head + manyHeaders + "Content-Length: 0\r\n\r\n", "", "431",
         UploadCode::kBadRequest},
        {"declared body too long",
         head + "Content-Length: " + std::to_string(UploadCode::kMaxFormBytes + 1) + "\r\n\r\n", "",
         "413", UploadCode::kTooLarge},
        {"chunked body too long", head + "Transfer-Encoding: chunked\r\n\r\n", chunk, "", nullptr},
        // Without a length or chunks an HTTP/1.1 body is empty: the rest is another request.
        {"body without a length", head + "\r\ndata=abc", "", "400", UploadCode::kNoData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raw raw(http_->port());
        ASSERT_TRUE(raw.connected());
        raw.Send(c.start);
        std::string reply;
        auto start = Clock::now();
        size_t sent = c.start.size();
        // The caps of 20 seconds and 64 MiB end the loop against a server that keeps on reading,
        // so a lost limit shows as a failed check and not as an endless test.
        while (!c.repeat.empty() && Seconds(start) < 20 && sent < (64u << 20)) {
            if (!raw.Send(c.repeat)) break;
            sent += c.repeat.size();
            reply += raw.Read(0);
            if (!reply.empty() || raw.closed()) break;
        }
        reply += raw.Read(2);
        // `sent` counts what the system accepted, including bytes still in socket buffers that the
        // server has not read. The 8 MiB bound leaves room for those.
        EXPECT_LT(sent, 8u << 20) << "the server read far past its limits";
        EXPECT_EQ(Status(reply), c.status) << reply.substr(0, 200);
        if (c.code) {
            auto j = nlohmann::json::parse(Body(reply), nullptr, false);
            EXPECT_EQ(j.value("code", ""), c.code) << reply.substr(0, 300);
        }
    }
    // Nothing stays reserved for bodies once those connections are gone.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(http_->bodyMemoryInUse(), 0u);
    // None of the refused requests may leave a log behind, including those cut off partway through
    // their body.
    EXPECT_EQ(store_->LogCount(), 0);
}

TEST_F(HttpTest, ARequestThatTricklesInIsCutAtItsTimeLimit) {
    // The read timeout is set far above the request timeout. Bytes keep arriving well within 30
    // seconds of each other, so a cut after about one second can come from the limit on the whole
    // request alone.
    config_.requestTimeoutSeconds = 1;
    config_.readTimeoutSeconds = 30;
    Start();
    Raw raw(http_->port());
    const std::string request =
        "GET " + kRanking + " HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 's') + "\r\n\r\n";
    auto start = Clock::now();
    size_t i = 0;
    // One byte about every 50 ms: the 200 filler characters alone would take 10 seconds, so the
    // one-second limit falls in the middle of the headers. The 10 second bound ends the loop if no
    // cut comes.
    while (i < request.size() && raw.Send(request.substr(i, 1)) && Seconds(start) < 10) {
        ++i;
        raw.Read(0.05);
        if (raw.closed()) break;
    }
    double cutAfter = Seconds(start);
    // Running into the 10 second bound also leaves i short of the end, so this check needs the
    // upper time bound below to prove a real cut.
    EXPECT_TRUE(raw.closed() || i < request.size()) << "the whole request trickled in";
    // The lower bound catches a server that drops the connection at once instead of at its limit;
    // 0.9 leaves a little room for timing.
    EXPECT_GT(cutAfter, 0.9);
    EXPECT_LT(cutAfter, 3.0);
    // Others are still served.
    auto res = Client()->Get(kRanking);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(HttpTest, ConnectionsFromOneAddressAreLimited) {
    config_.maxConnectionsPerAddress = 5;
    Start();
    // The connections must stay open until the end of the test, since closing one would free a
    // place for the sixth.
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 5; ++i) held.push_back(std::make_unique<Raw>(http_->port()));
    // connect() returns as soon as the system has queued the connection. The pause gives the
    // server time to accept and count the five before the sixth comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Raw sixth(http_->port());
    sixth.Send("GET " + kRanking + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Status(sixth.Read(2)), "") << "a sixth connection from the same address was served";
    // Another loopback address has its own count.
    Raw other(http_->port(), "127.0.0.2");
    // Asking for the close lets Read return when the answer is complete instead of waiting out its
    // two seconds.
    other.Send("GET " + kRanking + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(other.Read(2)), "200");
}

TEST_F(HttpTest, ListensWithTheSystemsLargestBacklog) {
    Start();
    // The system cuts a larger requested backlog down to this value, so a server that asks for
    // enough ends up with exactly somaxconn. It is read at run time because it differs between
    // machines.
    int somaxconn = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> somaxconn;
    // The filter on the source port leaves one line for this server, and -H drops the heading, so
    // the columns can be read straight off.
    auto ss = deadlanes::testing::RunCommand("ss -Hltn 'sport = :" + std::to_string(http_->port()) +
                                             "' 2>/dev/null");
    if (ss.code != 0 || ss.output.empty()) GTEST_SKIP() << "no ss to read the backlog with";
    // "LISTEN 0 4096 127.0.0.1:port ...": the third column is the backlog.
    std::istringstream line(ss.output);
    std::string state;
    long queued = 0, backlog = 0;
    line >> state >> queued >> backlog;
    EXPECT_EQ(backlog, somaxconn) << ss.output;
}

TEST_F(HttpTest, TheGamesLongestDayLogIsTakenAndOneByteMoreIsRefusedForGood) {
    Start();
    // A campaign record of the given length, its owned items making up the bulk.
    auto record = [](size_t length) {
        std::string head =
            R"({"playerGuid":"0b8e6f43-3c2a-4b8e-9d1f-2a7c5e9b4d10","playerName":"Ann",)"
            R"("goldUsed":0,"campaignGuid":"5d2c1e0f-7a6b-4c3d-8e9f-0a1b2c3d4e5f","day":1,"totalIncome":500,"availableItems":[)";
        std::string items;
        while (head.size() + items.size() + 20 < length) items += "\"Roadblock\",";
        items += "\"M686\"]";
        std::string pad = R"(,"version":")";
        std::string json = head + items + pad;
        json += std::string(length > json.size() + 2 ? length - json.size() - 2 : 0, 'v') + "\"}";
        return json;
    };
    auto encipher = [](const std::string& json) {
        return deadlanes::AES256().Encrypt(json, deadlanes::Config::kDefaultEncryptionKey);
    };
    // The longest record whose log fits, and the shortest whose log does not.
    size_t fits = UploadCode::kMaxLogBytes * 3 / 4 - 64;
    while (encipher(record(fits + 16)).size() <= UploadCode::kMaxLogBytes) fits += 16;
    while (encipher(record(fits)).size() > UploadCode::kMaxLogBytes) --fits;
    // The search moves in steps of 16, the AES block size, so these two records lie on either side
    // of the limit with little between them.
    std::string atLimit = encipher(record(fits)), pastLimit = encipher(record(fits + 16));
    ASSERT_LE(atLimit.size(), UploadCode::kMaxLogBytes);
    // Guards the search itself: the accepted log must end fewer than 32 characters below the
    // limit, or the first case would not test the edge.
    ASSERT_GT(atLimit.size() + 32, UploadCode::kMaxLogBytes);
    ASSERT_GT(pastLimit.size(), UploadCode::kMaxLogBytes);
    struct Case {
        const char* what;
        std::string data;
        int status;
        const char* code;  // nullptr: stored
    } cases[] = {
        {"the longest log", atLimit, 200, nullptr},
        {"a log longer than that", pastLimit, 413, UploadCode::kTooLarge},
        // The limit is on the log's own length, not what the form escaping makes of it.
        {"exactly at the limit", std::string(UploadCode::kMaxLogBytes, '/'), 400,
         UploadCode::kNotALog},
        {"one byte past", std::string(UploadCode::kMaxLogBytes + 1, 'A'), 413,
         UploadCode::kTooLarge},
    };
    auto client = Client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = client->Post(kAddLog, Form(c.data), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        // The status tells which check spoke. At exactly the limit the text passes the length
        // check and is refused for its content with 400; one character more gives 413.
        EXPECT_EQ(res->status, c.status) << res->body.substr(0, 200);
        auto j = nlohmann::json::parse(res->body, nullptr, false);
        if (c.code) {
            EXPECT_EQ(j.value("code", ""), c.code);
        } else {
            EXPECT_EQ(j.value("stored", false), true) << res->body;
        }
    }
    // Of the four uploads the first alone is stored.
    EXPECT_EQ(store_->LogCount(), 1);
}

// The server binary as an operator starts it, its output in files.
class ServerProcess {
  public:
    // With no folder given it makes one and removes it at the end. A folder passed in stays the
    // caller's, to hold a database or settings beside the output. If no folder can be made, no
    // process is started and pid_ stays -1.
    explicit ServerProcess(std::vector<std::string> args, std::string dir = "") {
        if (dir.empty()) {
            dir = (std::filesystem::temp_directory_path() / "deadlanes-bin-XXXXXX").string();
            if (!::mkdtemp(dir.data())) return;
            own_ = true;
        }
        dir_ = dir;
        // By convention the first argument is the program itself; the same entry is the path that
        // execv runs.
        args.insert(args.begin(), DEADLANES_SERVER_BINARY);
        pid_ = ::fork();
        // From here to _Exit runs in the child, on its own copy of args, so the pointers gathered
        // in argv stay valid until execv replaces the program. The list must end with a null
        // pointer.
        if (pid_ == 0) {
            std::freopen((dir_ + "/out.log").c_str(), "w", stdout);
            std::freopen((dir_ + "/err.log").c_str(), "w", stderr);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            // Reached when execv fails. _Exit skips the exit handlers and static destructors that
            // the child inherited from the test program; 127 is the shell's status for a command
            // that was not found.
            std::_Exit(127);
        }
    }
    ~ServerProcess() {
        // Runs when Stop was not called or gave up. The process is killed and reaped before its
        // folder goes. After a successful Stop pid_ is -1, so a number that may by then belong to
        // another process is not signalled.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (own_) std::filesystem::remove_all(dir_);
    }
    static std::string Read(const std::string& file) {
        std::ifstream in(file);
        // A file that does not exist yet reads as "", so WaitListening can poll before the child
        // has opened its output.
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    std::string out() const { return Read(dir_ + "/out.log"); }
    std::string err() const { return Read(dir_ + "/err.log"); }
    bool WaitListening() const {
        // Up to 1000 looks 10 ms apart, at least 10 seconds in total. A server that dies at the
        // start also uses up this time, and the callers then show its err().
        for (int i = 0; i < 1000; ++i) {
            if (out().find("listening") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Sends the signal; the exit status when it exits within `seconds`, else -1.
    int Stop(int sig, double seconds) {
        ::kill(pid_, sig);
        auto start = Clock::now();
        while (Seconds(start) < seconds) {
            int status = 0;
            // WNOHANG makes this a look, not a wait, so the deadline holds. Success also reaps the
            // process, and pid_ is cleared so that the destructor leaves it alone.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // Death by a signal is reported the way a shell does it, SIGKILL (9) as 137, so it
                // cannot pass for a clean exit with 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The process is still running at this point; pid_ is kept so that the destructor can kill
        // it.
        return -1;
    }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    bool own_ = false;
    pid_t pid_ = -1;
};

// Binding to port 0 makes the system pick a free port, and getsockname reads which one. The port
// is given up again before the return, so call this right before starting the server that will use
// it.
int FreePort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);
    return ntohs(a.sin_port);
}

TEST(ServerBinary, ASecondServerOnAPortInUseFailsToStartWithOneLine) {
    std::string port = std::to_string(FreePort());
    ServerProcess first({"--port", port, "--db", ":memory:"});
    // The first server must hold the port before the second one starts, or the two would race for
    // it.
    ASSERT_TRUE(first.WaitListening()) << first.err();
    auto second = deadlanes::testing::RunCommand(std::string(DEADLANES_SERVER_BINARY) + " --port " +
                                                 port + " --db :memory: 2>&1");
    EXPECT_EQ(second.code, 1);
    // 2>&1 joins both outputs, so a single line break covers whatever the second server prints, on
    // either stream.
    EXPECT_EQ(std::count(second.output.begin(), second.output.end(), '\n'), 1) << second.output;
    EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(port), std::string::npos) << second.output;
    // Every connection still reaches the first server, which alone holds the port.
    httplib::Client client("127.0.0.1", std::stoi(port));
    for (int i = 0; i < 20; ++i) {
        auto res = client.Get(kRanking);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
    }
    EXPECT_EQ(first.Stop(SIGTERM, 10), 0);
}

TEST(ServerBinary, SigtermWithSlowClientsConnectedStopsWithinSecondsAndExitsZero) {
    int port = FreePort();
    ServerProcess server({"--port", std::to_string(port), "--db", ":memory:"});
    ASSERT_TRUE(server.WaitListening()) << server.err();
    std::vector<std::unique_ptr<Raw>> slow;
    // Twenty uploads that sent 5 of 9000 body bytes and ten requests broken off inside the first
    // line.
    for (int i = 0; i < 30; ++i) {
        slow.push_back(std::make_unique<Raw>(port));
        slow.back()->Send(i % 3 ? "POST " + kAddLog +
                                      " HTTP/1.1\r\nHost: x\r\nContent-Length: 9000\r\n\r\ndata="
                                : std::string("GET /game/zub//api.php?act"));
    }
    // And a kept-alive client that has had its answer.
    Raw kept(port);
    kept.Send("GET " + kRanking + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // The connection stays open after the answer, so Read takes its full second. The check proves
    // this client is idle, not still waiting for its reply.
    EXPECT_EQ(Status(kept.Read(1)), "200");
    auto start = Clock::now();
    // Two bounds: after 8 seconds Stop gives up and returns -1, while the check below fails a stop
    // that took 6 seconds or more.
    EXPECT_EQ(server.Stop(SIGTERM, 8), 0) << "still running 8 s after SIGTERM";
    EXPECT_LT(Seconds(start), 6.0);
    EXPECT_NE(server.out().find("stopped"), std::string::npos) << server.out();
}

// SIGTERM while an upload waits on the store (another process holds the file's write lock): the
// upload is answered and stored before the server exits, unless the store stays stuck past
// stopSeconds; then the server says so in one line and still exits 0.
TEST(ServerBinary, SigtermAnswersAnUploadInFlightAndLeavesAStoreStuckPastItsTime) {
    struct Case {
        const char* what;
        double holdSeconds;  // how long the file stays locked after SIGTERM
        bool answered;
        const char* line;
    } cases[] = {
        {"the store is freed within stopSeconds", 0.6, true, "stopped (1 logs stored)"},
        {"the store stays stuck past stopSeconds", 3.5, false, "still waiting on SQLite"},
    };
    std::string json =
        R"({"campaignGuid":"c1","playerGuid":"p1","playerName":"A","day":1,"totalIncome":5})";
    std::string form = engine::net::FormField(
        "data", deadlanes::AES256().Encrypt(json, deadlanes::Config::kDefaultEncryptionKey));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir =
            (std::filesystem::temp_directory_path() / "deadlanes-bin-XXXXXX").string();
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        // With stopSeconds at 2, the hold of 0.6 seconds ends well inside the allowed time and the
        // one of 3.5 well outside it.
        std::ofstream(dir + "/settings.json") << R"({"stopSeconds": 2, "accessLog": ""})";
        int port = FreePort();
        {
            // The inner block ends this process before the folder with its database is removed.
            // The folder is passed in, so ServerProcess does not remove it itself.
            ServerProcess server({"--port", std::to_string(port), "--db", dir + "/server.db",
                                  "--config", dir + "/settings.json"},
                                 dir);
            ASSERT_TRUE(server.WaitListening()) << server.err();
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open((dir + "/server.db").c_str(), &other), SQLITE_OK);
            // BEGIN IMMEDIATE takes the write lock at once without writing anything; a plain BEGIN
            // would not lock until the first statement that needs it.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
            Raw upload(port);
            ASSERT_TRUE(upload.Send("POST " + kAddLog +
                                    " HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                    "application/x-www-form-urlencoded\r\nContent-Length: " +
                                    std::to_string(form.size()) + "\r\n\r\n" + form));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it waits on the lock
            std::string reply;
            // Stop blocks this thread, so the reply is collected on a second thread and the lock
            // released on a third. `reply` may be looked at only after the join.
            std::thread reader([&] { reply = upload.Read(10); });
            std::thread holder([&] {
                std::this_thread::sleep_for(std::chrono::duration<double>(c.holdSeconds));
                sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            });
            auto start = Clock::now();
            EXPECT_EQ(server.Stop(SIGTERM, 10), 0);
            double took = Seconds(start);
            // The holder still uses the second SQLite connection until its COMMIT, so it must
            // finish before sqlite3_close.
            holder.join();
            reader.join();
            sqlite3_close(other);
            EXPECT_NE(server.out().find(c.line), std::string::npos) << server.out();
            if (c.answered) {
                EXPECT_EQ(Status(reply), "200") << reply;
                EXPECT_EQ(nlohmann::json::parse(Body(reply), nullptr, false).value("stored", false),
                          true)
                    << reply;
                // The lock is free after 0.6 seconds, so the server must leave once the upload is
                // answered and not sit out its full stopSeconds.
                EXPECT_LT(took, 2.0);
            } else {
                EXPECT_EQ(reply, "") << "answered although the store never was";
                // The server has to give the store nearly the whole 2 seconds, yet be gone before
                // the lock is released at 3.5.
                EXPECT_GE(took, 1.9);
                EXPECT_LT(took, 3.5) << "waited past stopSeconds";
            }
        }
        std::filesystem::remove_all(dir);
    }
}

TEST(ServerBinary, EachRequestIsLoggedAndEachRefusedUploadWithItsReason) {
    int port = FreePort();
    ServerProcess server({"--port", std::to_string(port), "--db", ":memory:"});
    ASSERT_TRUE(server.WaitListening()) << server.err();
    httplib::Client client("127.0.0.1", port);
    ASSERT_TRUE(client.Get(kRanking));
    // The data decodes to "<>", which is no enciphered log and must be refused with the reason
    // checked at the end.
    auto refused = client.Post(kAddLog, "data=%3C%3E", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    // A refusal says what was wrong without repeating what was sent.
    auto odd = client.Get("/game/zub//api.php?action=%3Cscript%3Ealert(1)%3C/script%3E");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 404);
    EXPECT_EQ(odd->body.find("script"), std::string::npos) << odd->body;
    // The path decodes to an escape character followed by "[2Jx"; a terminal showing it raw would
    // take the start as an order to clear the screen.
    auto path = client.Get("/%1B%5B2Jx");
    ASSERT_TRUE(path);
    // The output is read after the exit, so lines the server writes while stopping are there too.
    EXPECT_EQ(server.Stop(SIGTERM, 10), 0);
    std::string out = server.out(), err = server.err();
    // time, client, method, path, action, status, bytes, milliseconds
    const std::string stamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z 127\\.0\\.0\\.1 ";
    // Each pattern may match anywhere in the output, so the order of the lines is not checked. In
    // the last one %5B is logged as "[" while the escape character stays in its %1B form.
    for (const std::string& line :
         {stamp + "GET /game/zub//api\\.php action=GetRanking 200 [0-9]+ [0-9.]+ms",
          stamp + "POST /game/zub//api\\.php action=AddLog 400 [0-9]+ [0-9.]+ms",
          stamp + "GET /game/zub//api\\.php action=<script>alert\\(1\\)</script> 404 [0-9]+ "
                  "[0-9.]+ms",
          stamp + "GET /%1B\\[2Jx action= 404 [0-9]+ [0-9.]+ms"})
        EXPECT_TRUE(std::regex_search(out, std::regex(line))) << line << "\nin:\n" << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "a client's escape reached the log";
    EXPECT_NE(err.find("refused an upload from 127.0.0.1: wrong-passphrase (400): "),
              std::string::npos)
        << err;
}

TEST(ServerBinary, APasswordOnTheCommandLineIsWarnedOfAndHelpSaysWhereItGoes) {
    auto help = deadlanes::testing::RunCommand(std::string(DEADLANES_SERVER_BINARY) + " --help");
    EXPECT_NE(help.output.find("PGPASSWORD"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(".pgpass"), std::string::npos) << help.output;
    // A host that starts with a slash is a socket folder to the PostgreSQL client library. This
    // one does not exist, so the start fails without touching the network.
    auto run = deadlanes::testing::RunCommand(
        std::string(DEADLANES_SERVER_BINARY) +
        " --postgres 'host=/nonexistent-deadlanes dbname=x password=hunter2' 2>&1");
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.output.find("warning: the password in --postgres shows in the process list"),
              std::string::npos)
        << run.output;
    // Both streams are joined in this output, so neither the warning nor the connection error may
    // repeat the password.
    EXPECT_EQ(run.output.find("hunter2"), std::string::npos) << run.output;
}

TEST_F(HttpTest, TheCountryHeaderIsBelievedOnlyFromTrustedProxies) {
    config_.countryHeader = "X-Country";
    config_.trustedProxies = {"127.0.0.2"};
    config_.maxConnectionsPerAddress = 0;
    Start();
    struct Case {
        const char* from;
        const char* flag;
    } cases[] = {{"127.0.0.1", "US"}, {"127.0.0.2", "FR"}, {"127.0.0.3", "US"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // A player of its own per case keeps the rows apart. n has already moved on when the
        // income is built, so the first case is player p0 with campaign cp0 and income 1.
        std::string guid = "p" + std::to_string(n++);
        std::string json = R"({"playerGuid":")" + guid + R"(","campaignGuid":"c)" + guid +
                           R"(","day":1,"totalIncome":)" + std::to_string(n) + "}";
        // A game that asks for a credential, so that the day is ranked.
        std::string body =
            Form(deadlanes::AES256().Encrypt(json, deadlanes::Config::kDefaultEncryptionKey)) +
            "&credential=";
        Raw raw(http_->port(), c.from);
        // The header says "fr" in small letters and the trusted case expects "FR", so the stored
        // code is also put into capitals. The other two must show "US" although they sent the same
        // header.
        raw.Send("POST " + kAddLog +
                 " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nX-Country: fr\r\nContent-Type: "
                 "application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n" + body);
        std::string reply = raw.Read(3);
        EXPECT_EQ(Status(reply), "200");
        EXPECT_NE(reply.find("\"ranked\":true"), std::string::npos) << reply;
        // Counting the matches keeps the loop honest: with no row for the player it would compare
        // nothing and pass.
        int rows = 0;
        for (const RankingRow& r : store_->Ranking(false, 10))
            if (r.playerGuid == guid) {
                EXPECT_EQ(r.country, c.flag);
                ++rows;
            }
        EXPECT_EQ(rows, 1);
    }
}
}  // namespace

namespace {

TEST(ServerBinary, AnOperatorHidesAPlayerFromTheBoardsOfTheRunningServer) {
    std::string dir = (std::filesystem::temp_directory_path() / "deadlanes-bin-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // A file and not ":memory:", because the hide and unhide commands run as separate processes
    // and must reach the same database as the server.
    std::string db = dir + "/server.db";
    int port = FreePort();
    ServerProcess server({"--port", std::to_string(port), "--db", db}, dir);
    ASSERT_TRUE(server.WaitListening()) << server.err();
    httplib::Client client("127.0.0.1", port);
    for (const char* player : {"cheat", "honest"}) {
        // The two players differ in their ids alone, with the same day and income, so nothing but
        // the hiding can explain a change on the board.
        std::string json = std::string(R"({"playerGuid":")") + player + R"(","campaignGuid":"c-)" +
                           player + R"(","playerName":"N","day":1,"totalIncome":900})";
        auto res = client.Post(
            kAddLog,
            engine::net::FormField("data", deadlanes::AES256().Encrypt(
                                               json, deadlanes::Config::kDefaultEncryptionKey)) +
                "&credential=",
            "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    auto board = [&] {
        std::vector<std::string> players;
        auto res = client.Get(kRanking);
        // A failed request is read as "{}", which gives an empty list, so the comparison on the
        // board fails instead of the test crashing on a missing answer.
        auto j = nlohmann::json::parse(res ? res->body : "{}");
        for (auto& row : j["data"]) players.push_back(row["playerGuid"]);
        return players;
    };
    EXPECT_EQ(board().size(), 2u);
    std::string bin = DEADLANES_SERVER_BINARY;
    auto hide =
        deadlanes::testing::RunCommand(bin + " hide cheat --reason 'forged days' --db " + db);
    EXPECT_EQ(hide.code, 0) << hide.output;
    EXPECT_NE(hide.output.find("player \"cheat\" is hidden on every board"), std::string::npos)
        << hide.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the board is re-read
    // The whole list is compared: the hidden player must be gone and the other one must remain.
    EXPECT_EQ(board(), (std::vector<std::string>{"honest"}));
    auto unknown = deadlanes::testing::RunCommand(bin + " hide nobody --db " + db + " 2>&1");
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.output.find("has no player \"nobody\""), std::string::npos) << unknown.output;
    auto unhide = deadlanes::testing::RunCommand(bin + " unhide cheat --db " + db);
    EXPECT_EQ(unhide.code, 0) << unhide.output;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The hidden player comes back without a new upload, so hiding keeps the stored days.
    EXPECT_EQ(board().size(), 2u);
    EXPECT_EQ(server.Stop(SIGTERM, 10), 0);
    // Comes after Stop, since the running server has its database and output files in this folder.
    std::filesystem::remove_all(dir);
}

}  // namespace
