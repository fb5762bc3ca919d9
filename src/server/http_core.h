#pragma once
// The game server's HTTP side, on libmicrohttpd. A few event threads (one epoll each) hold every
// connection, so an idle or slow client costs a little memory and no thread. What a request may
// use is bounded whatever the client does: the header's size and count (431), the body whatever
// its framing (413; a chunked body over the limit has its connection closed), the memory of all
// bodies being received at once (503), the time a connection may sit idle, and the time a whole
// request may take from its first byte (the connection is closed). Answers that need the store
// run on a pool of workers while their connection waits, so a slow store never holds up the event
// threads; answers the handler can give at once (the cached board) are given on the event thread.
//
// The listening socket is made here: no SO_REUSEPORT (a second server on a port in use fails to
// start instead of taking half of the connections) and the system's largest listen backlog.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace deadlanes::server {

struct Reply {
    Reply() = default;
    Reply(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // When set, the body sent instead of `body`, without a copy (a reply many requests share,
    // such as the board).
    std::shared_ptr<const std::string> shared;
    // Further header lines (a page's Content-Security-Policy...).
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpRequest {
    std::string method;
    std::string path;                            // without the query, decoded
    std::map<std::string, std::string> query;    // decoded
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string clientAddress;  // the peer's address ("127.0.0.1", "::1")

    std::string Query(const std::string& name) const;
    std::string Header(const std::string& lowerCaseName) const;
};

struct HttpLimits {
    std::string bind = "127.0.0.1";  // an IPv4 or IPv6 address
    int port = 0;                    // 0: any free port (tests)
    int eventThreads = 4;
    int workers = 64;                      // answers that need the store, at once
    std::size_t maxQueuedRequests = 4096;  // waiting for a worker; more get 503
    int idleTimeoutSeconds = 10;           // a connection without traffic is closed
    // A whole request, from the moment its connection is free for it until the answer is queued
    // (time spent waiting on a worker does not count; the stores bound that themselves).
    int requestTimeoutSeconds = 30;
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 256;  // 0: no limit (behind a proxy every client is the proxy)
    std::size_t maxHeaderBytes = 16 * 1024;
    int maxHeaders = 64;
    std::size_t maxBodyBytes = 256 * 1024;
    std::size_t maxBodyMemoryBytes = 64u << 20;  // of all bodies being received at once
    int stopSeconds = 5;                         // requests in flight may finish within this
};

class HttpCore {
  public:
    struct Handlers {
        // On a worker thread: the answer to a request.
        std::function<Reply(const HttpRequest&)> handle;
        // On an event thread: the answer when it is ready at once, or nullopt (then `handle`).
        std::function<std::optional<Reply>(const HttpRequest&)> quick;
        // The body of a refusal the core gives itself (413, 431, 503, 408).
        std::function<Reply(int status)> refusal;
    };

    HttpCore(HttpLimits limits, Handlers handlers);
    ~HttpCore();
    HttpCore(const HttpCore&) = delete;
    HttpCore& operator=(const HttpCore&) = delete;

    // Listens and serves. False with one line in *error (where, why, what to do).
    bool Start(std::string* error);
    int port() const { return port_; }
    // Stops accepting, lets what is in flight finish for up to stopSeconds, then closes every
    // connection. False when a request was still waiting on the store at the end.
    bool Stop();

    // One line per request (time, client, method, path and action, status, bytes, milliseconds)
    // to this file; nullptr: none. The file stays the caller's.
    void SetAccessLog(std::FILE* file) { accessLog_ = file; }
    std::size_t bodyMemoryInUse() const { return bodyMemory_.load(); }

  private:
    struct Request;
    struct Job {
        MHD_Connection* connection;
        Request* request;
    };
    // One open connection, kept as the library's socket context: the event thread and the
    // workers change it without a lock, the sweeper reads it.
    struct Open {
        int fd = -1;
        std::atomic<double> since{0};  // when the connection became free for its next request
        std::atomic<bool> waiting{false};
        bool cut = false;  // the sweeper's own
    };

    friend struct HttpCallbacks;
    int OnAccess(MHD_Connection* c, const char* url, const char* method, const char* data,
                 std::size_t* size, void** requestCls);
    bool Answer(MHD_Connection* c, Request& r, const Reply& reply);
    void Work();
    void Sweep();
    void Log(const Request& r);
    static Open* OpenOf(MHD_Connection* c);
    void SetWaiting(MHD_Connection* c, bool waiting);
    void OnCompleted(MHD_Connection* c, Request* r);

    HttpLimits limits_;
    Handlers handlers_;
    MHD_Daemon* daemon_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::FILE* accessLog_ = nullptr;
    std::atomic<std::size_t> bodyMemory_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> started_{false};
    std::string startError_;  // what the library said while starting

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_, jobsDone_;
    std::deque<Job> jobs_;
    int busyWorkers_ = 0;
    bool workersQuit_ = false;
    std::vector<std::thread> workers_;

    std::mutex openMutex_;
    std::unordered_set<Open*> open_;  // under openMutex_
    std::thread sweeper_;
    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool sweeperQuit_ = false;
    std::mutex logMutex_;
};

}  // namespace deadlanes::server
