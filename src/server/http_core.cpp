/*
 * Serves HTTP through libmicrohttpd, whose event threads call OnAccess several times for one
 * request: first with the header, then with pieces of the body, then once it is whole. A request
 * is refused as early as its limits allow, answered at once by the quick handler, or suspended and
 * queued in jobs_ for a worker, which queues the reply and resumes the connection. OnCompleted
 * then gives the body memory back, writes the log line and frees the request. A sweeper thread
 * cuts connections whose request takes too long. Start must succeed before anything is served, and
 * Stop drains the workers before it ends the library.
 */
#include "server/http_core.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>

namespace deadlanes::server {
namespace {

// Seconds on the steady clock, so a change of the system time neither cuts a connection early nor
// lets it live longer. The value has meaning only as a difference from another Now().
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ASCII letters only, whatever the locale. Header names are stored through this, so Header() finds
// "content-length" however the client wrote it.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Text from a client made safe for a log line: printable ASCII only, at most `max` bytes.
std::string Printable(const std::string& s, std::size_t max = 120) {
    std::string out;
    // Unsigned, because a byte above 0x7f in a signed char would be negative and index outside the
    // hex digits below.
    for (unsigned char c : s) {
        // Tested before each byte, so the result can run past max: with max 16, an escape begun at
        // length 15 ends at 18, and the dots make it 21.
        if (out.size() >= max) {
            out += "...";
            break;
        }
        // A space is 0x20 and so is escaped too, which keeps the fields of a log line apart. A
        // newline, 0x0A, becomes "%0A" and cannot start a line of its own.
        if (c >= 0x21 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The system's largest listen backlog (listen() caps a larger value at it).
int MaxBacklog() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    // A file that cannot be read, or a value of zero or less, falls through to the compile-time
    // SOMAXCONN.
    if (in >> n && n > 0) return n;
    return SOMAXCONN;
}

std::string AddressText(const sockaddr* a) {
    if (!a) return "?";
    // INET6_ADDRSTRLEN has room for the longest text of either family; for another family the "?"
    // stays.
    char text[INET6_ADDRSTRLEN] = "?";
    if (a->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
    else if (a->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text,
                  sizeof text);
    return text;
}

}  // namespace

// A missing field and an empty one both give "", so callers cannot tell them apart here.
std::string HttpRequest::Query(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? "" : it->second;
}

std::string HttpRequest::Header(const std::string& lowerCaseName) const {
    auto it = headers.find(lowerCaseName);
    return it == headers.end() ? "" : it->second;
}

// What the core keeps of one request while it is received, answered and logged.
struct HttpCore::Request {
    HttpRequest http;
    double started = 0;
    // The bytes this request has added to bodyMemory_. It must match what was really added, since
    // OnCompleted subtracts exactly this; a claim that was refused is undone on the spot and not
    // recorded.
    std::size_t reserved = 0;  // of the body memory budget
    bool answered = false;     // a reply is queued
    // Stays 0 until Answer has tried to queue a reply, which is how Log tells a request cut off
    // early from one that had an answer.
    int status = 0;
    std::size_t replyBytes = 0;
    std::string action;
};

// The library takes plain C function pointers, so these static functions turn its untyped cls
// pointer back into the HttpCore or the Request and pass the call on.
struct HttpCallbacks {
    static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method,
                             const char*, const char* data, size_t* size, void** requestCls) {
        return static_cast<HttpCore*>(cls)->OnAccess(c, url, method, data, size, requestCls)
                   ? MHD_YES
                   : MHD_NO;
    }
    static void Completed(void* cls, MHD_Connection* c, void** requestCls,
                          MHD_RequestTerminationCode) {
        auto* r = static_cast<HttpCore::Request*>(*requestCls);
        *requestCls = nullptr;
        // Null when OnAccess made no Request for this one; otherwise OnCompleted deletes it, so
        // the library's pointer is cleared first.
        if (r) static_cast<HttpCore*>(cls)->OnCompleted(c, r);
    }
    static void Notify(void* cls, MHD_Connection* c, void** socketContext,
                       MHD_ConnectionNotificationCode toe) {
        auto* core = static_cast<HttpCore*>(cls);
        if (toe == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            // Lives as long as the connection, across all requests sent on it, and is deleted in
            // the closing branch below.
            auto* o = new HttpCore::Open;
            o->fd = info ? info->connect_fd : -1;
            o->since = Now();
            *socketContext = o;
            std::lock_guard lock(core->openMutex_);
            core->open_.insert(o);
        } else if (auto* o = static_cast<HttpCore::Open*>(*socketContext)) {
            {
                // The sweeper holds this mutex while it walks open_, so once the entry is erased
                // it can no longer reach the object and the delete is sound.
                std::lock_guard lock(core->openMutex_);
                core->open_.erase(o);
            }
            delete o;
            *socketContext = nullptr;
        }
    }
    static MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                                  const char* value, size_t valueSize) {
        auto* r = static_cast<HttpCore::Request*>(cls);
        // A repeated header overwrites the earlier value, yet the library's return value counts
        // both: two lines of one name are 2 towards maxHeaders but one entry in the map.
        if (key)
            r->http.headers[Lower(std::string(key, keySize))] =
                value ? std::string(value, valueSize) : "";
        return MHD_YES;
    }
    static MHD_Result QueryArg(void* cls, MHD_ValueKind, const char* key, size_t keySize,
                               const char* value, size_t valueSize) {
        auto* r = static_cast<HttpCore::Request*>(cls);
        // The value is null for an argument without "=", as in "?a", and is stored as "". The last
        // of several equal names wins.
        if (key)
            r->http.query[std::string(key, keySize)] = value ? std::string(value, valueSize) : "";
        return MHD_YES;
    }
    // Only what the library says while starting is wanted (afterwards it speaks of clients'
    // faults, which the access log shows).
    static void Logger(void* cls, const char* format, va_list ap) {
        auto* core = static_cast<HttpCore*>(cls);
        if (core->started_) return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, ap);
        std::string& why = core->startError_;
        // Each message replaces the one before, so Start reports the last thing the library said
        // before it gave up.
        why = line;
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    }
};

HttpCore::HttpCore(HttpLimits limits, Handlers handlers)
    : limits_(std::move(limits)), handlers_(std::move(handlers)) {}

// Threads still joinable when their std::thread objects are destroyed would end the program. Stop
// returns at once if the core was not started or has already been stopped.
HttpCore::~HttpCore() {
    Stop();
}

bool HttpCore::Start(std::string* error) {
    // Every failing step returns through here, so the socket is closed and listenFd_ is -1 again.
    // Callers build the text first, so errno is read before close() can change it.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    // The listening socket: SO_REUSEADDR only (a restart need not wait for old connections to
    // time out); never SO_REUSEPORT, so a port in use is refused.
    sockaddr_storage addr{};
    socklen_t addrLen = 0;
    bool v6 = limits_.bind.find(':') != std::string::npos;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(limits_.port));
        if (inet_pton(AF_INET6, limits_.bind.c_str(), &a->sin6_addr) != 1)
            return fail("\"" + limits_.bind + "\" is not an IP address; give one with --bind");
        addrLen = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(limits_.port));
        // inet_pton takes numeric addresses and resolves no names, so "localhost" is the one name
        // translated by hand.
        std::string host = limits_.bind == "localhost" ? "127.0.0.1" : limits_.bind;
        if (inet_pton(AF_INET, host.c_str(), &a->sin_addr) != 1)
            return fail("\"" + limits_.bind + "\" is not an IP address; give one with --bind");
        addrLen = sizeof *a;
    }
    std::string where = limits_.bind + ":" + std::to_string(limits_.port);
    listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return fail(std::string("cannot make a socket: ") + std::strerror(errno));
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), addrLen) != 0) {
        // Kept aside because building the message may itself change errno.
        int e = errno;
        if (e == EADDRINUSE)
            return fail("cannot listen on " + where +
                        ": the port is in use (another deadlanes-server?); stop it or choose "
                        "another with --port");
        return fail("cannot listen on " + where + ": " + std::strerror(e) +
                    " (not an address of this machine?); choose another with --bind");
    }
    if (::listen(listenFd_, MaxBacklog()) != 0)
        return fail("cannot listen on " + where + ": " + std::strerror(errno));
    sockaddr_storage bound{};
    socklen_t boundLen = sizeof bound;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLen);
    // With port 0 the system picks a free port, so the number is read back from the bound socket
    // for port() to report.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    // A connection's memory pool holds its header and its reading and writing buffers: twice
    // the largest header leaves room for both (a longer header gets 431).
    std::size_t pool = limits_.maxHeaderBytes * 2 + 4096;
    // Suspending must be allowed for OnAccess to park a connection while a worker answers. The
    // inter-thread channel lets a resume wake the event thread, and MHD_quiesce_daemon in Stop
    // needs it as well.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC |
                     MHD_USE_ERROR_LOG | (v6 ? MHD_USE_IPv6 : 0);
    // The options are variadic, so no conversion happens by itself: the casts give the unsigned
    // ints the library reads, while the memory limit is read as a size_t, which pool is.
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &HttpCallbacks::Access, this, MHD_OPTION_LISTEN_SOCKET,
        listenFd_, MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(limits_.eventThreads < 1 ? 1 : limits_.eventThreads),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits_.idleTimeoutSeconds),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits_.maxConnections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(limits_.maxConnectionsPerAddress),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool, MHD_OPTION_NOTIFY_COMPLETED,
        &HttpCallbacks::Completed, this, MHD_OPTION_NOTIFY_CONNECTION, &HttpCallbacks::Notify, this,
        MHD_OPTION_EXTERNAL_LOGGER, &HttpCallbacks::Logger, this, MHD_OPTION_END);
    if (!daemon_)
        return fail("cannot serve on " + where + ": " +
                    (startError_.empty() ? "libmicrohttpd failed to start" : startError_));
    // From here on Logger drops what the library says, so startError_ is no longer written to.
    started_ = true;
    // Requests may already have been queued by the event threads; they wait in jobs_, and Work
    // looks at the queue before it sleeps, so none is missed.
    for (int i = 0; i < (limits_.workers < 1 ? 1 : limits_.workers); ++i)
        workers_.emplace_back([this] { Work(); });
    sweeper_ = std::thread([this] { Sweep(); });
    return true;
}

bool HttpCore::Stop() {
    if (!daemon_) return true;
    // Replies made from now on carry "Connection: close", so clients do not keep their connections
    // for more requests.
    stopping_ = true;
    // No new connection: the listening socket is closed now.
    int fd = MHD_quiesce_daemon(daemon_);
    if (fd >= 0) ::close(fd);
    listenFd_ = -1;
    bool drained = false;
    {
        std::unique_lock lock(jobsMutex_);
        // An empty queue is not enough, as a worker may still hold a job it has taken;
        // busyWorkers_ covers those.
        drained = jobsDone_.wait_for(lock, std::chrono::seconds(limits_.stopSeconds),
                                     [&] { return jobs_.empty() && busyWorkers_ == 0; });
        // Set under the lock the wait returned with, so no request can slip in between: OnAccess
        // checks it under the same mutex and answers 503.
        workersQuit_ = true;
    }
    jobsReady_.notify_all();
    if (!drained) {
        // A store that does not answer within its own time-outs: its requests are left behind.
        for (auto& w : workers_) w.detach();
        workers_.clear();
        {
            std::lock_guard lock(sweepMutex_);
            sweeperQuit_ = true;
        }
        sweepWake_.notify_all();
        if (sweeper_.joinable()) sweeper_.join();
        daemon_ = nullptr;  // connections waiting on those workers must stay valid
        return false;
    }
    // Joined before the library is stopped, because a connection must not still be suspended when
    // MHD_stop_daemon runs, and the workers are what resumes them.
    for (auto& w : workers_) w.join();
    workers_.clear();
    {
        std::lock_guard lock(sweepMutex_);
        sweeperQuit_ = true;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    // Closes the remaining connections, which runs Completed and Notify for them, so the log and
    // the mutexes must still be usable here.
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (accessLog_) std::fflush(accessLog_);
    return true;
}

int HttpCore::OnAccess(MHD_Connection* c, const char* url, const char* method, const char* data,
                       std::size_t* size, void** requestCls) {
    auto* r = static_cast<Request*>(*requestCls);
    // The library hands back the same pointer on each call for one request, so null marks the
    // first call.
    if (!r) {
        // The header is in: whatever can be refused now is refused before any body is read.
        r = new Request;
        *requestCls = r;
        r->started = Now();
        r->http.method = method ? method : "";
        r->http.path = url ? url : "";
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        r->http.clientAddress = AddressText(info ? info->client_addr : nullptr);
        int headers =
            MHD_get_connection_values_n(c, MHD_HEADER_KIND, &HttpCallbacks::CountHeader, r);
        MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, &HttpCallbacks::QueryArg, r);
        r->action = r->http.Query("action");
        // MHD_NO from a failed Answer makes the library close the connection; a queued refusal
        // returns true and the connection goes on.
        if (headers > limits_.maxHeaders) return Answer(c, *r, handlers_.refusal(431));
        // A chunked body has no such header: it starts with nothing reserved and is limited piece
        // by piece below.
        std::string length = r->http.Header("content-length");
        if (!length.empty()) {
            char* end = nullptr;
            errno = 0;
            unsigned long long n = std::strtoull(length.c_str(), &end, 10);
            // Trailing text such as "12x" leaves *end set, and "-1" wraps to a huge number, so
            // both are refused like a length of 262145 against the default limit of 262144.
            if (errno || !end || *end || n > limits_.maxBodyBytes)
                return Answer(c, *r, handlers_.refusal(413));
            // fetch_add returns the old total, so adding n gives the total with this request in
            // it. Claiming first and undoing on failure keeps two event threads from both taking
            // the last of the budget.
            if (bodyMemory_.fetch_add(n) + n > limits_.maxBodyMemoryBytes) {
                bodyMemory_ -= n;
                return Answer(c, *r, handlers_.refusal(503));
            }
            r->reserved = n;
            r->http.body.reserve(n);
        }
        return true;
    }
    if (r->answered) {
        // A refusal is queued: the rest of the body is not kept.
        *size = 0;
        return true;
    }
    // A size of zero on a later call means the body is complete. Setting *size to 0 tells the
    // library that the whole piece was taken; otherwise it would offer the rest again.
    if (*size > 0) {
        std::size_t n = *size;
        *size = 0;
        if (r->http.body.size() + n > limits_.maxBodyBytes)
            return Answer(c, *r, handlers_.refusal(413));
        if (r->http.body.size() + n > r->reserved) {
            // Doubles the reservation up to the limit, so many small pieces do not each touch the
            // shared counter. From nothing, a piece of 1000 bytes reserves 1000; 500 more ask for
            // max(2000, 1500) = 2000, and only the extra 1000 is claimed.
            std::size_t want =
                std::min(limits_.maxBodyBytes, std::max(r->reserved * 2, r->http.body.size() + n));
            std::size_t more = want - r->reserved;
            if (bodyMemory_.fetch_add(more) + more > limits_.maxBodyMemoryBytes) {
                bodyMemory_ -= more;
                return Answer(c, *r, handlers_.refusal(503));
            }
            r->reserved = want;
            r->http.body.reserve(want);
        }
        r->http.body.append(data, n);
        return true;
    }
    // The whole request is in.
    if (handlers_.quick) {
        if (std::optional<Reply> reply = handlers_.quick(r->http)) return Answer(c, *r, *reply);
    }
    {
        // Held until the job is queued, so no worker can take it and resume the connection before
        // it has been suspended. Waiting is set first, so the sweeper leaves the connection alone.
        std::lock_guard lock(jobsMutex_);
        if (jobs_.size() >= limits_.maxQueuedRequests || workersQuit_)
            return Answer(c, *r, handlers_.refusal(503));
        SetWaiting(c, true);
        MHD_suspend_connection(c);
        jobs_.push_back({c, r});
    }
    jobsReady_.notify_one();
    return true;
}

bool HttpCore::Answer(MHD_Connection* c, Request& r, const Reply& reply) {
    const std::string& body = reply.shared ? *reply.shared : reply.body;
    MHD_Response* response = nullptr;
    if (reply.shared) {
        // The response holds a reference to the shared body until the library is done with it.
        auto* keep = new std::shared_ptr<const std::string>(reply.shared);
        // The library sends straight from the shared string, perhaps long after this function has
        // returned; the callback drops the reference when the response is destroyed. If no
        // response was made the callback will not run, so it is deleted here.
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            body.size(), const_cast<char*>(body.data()),
            [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep);
        if (!response) delete keep;
    } else {
        // Copied, because the reply usually is a local of the caller and is gone before the bytes
        // are sent.
        response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return false;
    MHD_add_response_header(response, "Content-Type", reply.contentType.c_str());
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Cache-Control", "no-store");
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    if (stopping_) MHD_add_response_header(response, "Connection", "close");
    // Queueing takes the library's own reference to the response, so ours is dropped right after,
    // whether it worked or not.
    bool ok = MHD_queue_response(c, static_cast<unsigned>(reply.status), response) == MHD_YES;
    MHD_destroy_response(response);
    // A refusal cannot be queued in the middle of a body: the connection is closed instead.
    r.answered = ok;
    r.status = reply.status;
    r.replyBytes = ok ? body.size() : 0;
    return ok;
}

void HttpCore::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [&] { return workersQuit_ || !jobs_.empty(); });
            // Asked to quit, a worker still takes jobs until the queue is empty, so requests
            // queued before the stop get their answer.
            if (jobs_.empty()) return;
            job = jobs_.front();
            jobs_.pop_front();
            // Raised under the same lock as the pop, so Stop cannot find an empty queue and no
            // busy worker while this job is in hand.
            ++busyWorkers_;
        }
        Reply reply;
        try {
            reply = handlers_.handle(job.request->http);
        } catch (const std::exception&) {
            // An exception leaving a thread's function would end the program, so a failing handler
            // costs its own request a 500.
            reply = handlers_.refusal(500);
        }
        Answer(job.connection, *job.request, reply);
        SetWaiting(job.connection, false);
        // Last use of the connection and its request: once resumed, the event thread may finish
        // the request and delete it. The reply therefore has to be queued before this.
        MHD_resume_connection(job.connection);
        {
            std::lock_guard lock(jobsMutex_);
            // Lowered after the resume, so when Stop sees no busy worker, no connection is still
            // suspended on one.
            --busyWorkers_;
        }
        jobsDone_.notify_all();
    }
}

HttpCore::Open* HttpCore::OpenOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Open*>(info->socket_context) : nullptr;
}

void HttpCore::SetWaiting(MHD_Connection* c, bool waiting) {
    if (Open* o = OpenOf(c)) o->waiting = waiting;
}

void HttpCore::OnCompleted(MHD_Connection* c, Request* r) {
    // The next request on this connection has its time counted from now.
    if (Open* o = OpenOf(c)) o->since = Now();
    bodyMemory_ -= r->reserved;
    Log(*r);
    delete r;
}

void HttpCore::Sweep() {
    std::unique_lock lock(sweepMutex_);
    double lastFlush = Now();
    // wait_for gives false when 250 ms pass, which runs a round, and true when Stop asks to quit.
    // A late request is thus cut up to about a quarter of a second after its limit.
    while (
        !sweepWake_.wait_for(lock, std::chrono::milliseconds(250), [&] { return sweeperQuit_; })) {
        double now = Now();
        {
            std::lock_guard open(openMutex_);
            for (Open* o : open_) {
                // A request that has not been taken whole within its time: the connection is
                // cut (the event thread then closes it), however slowly bytes still trickle in.
                if (o->waiting || o->cut || now - o->since < limits_.requestTimeoutSeconds)
                    continue;
                // Shut down rather than closed, since the descriptor belongs to the library, which
                // closes it when it notices the end. The cut flag keeps later rounds from doing it
                // again.
                if (o->fd >= 0) ::shutdown(o->fd, SHUT_RDWR);
                o->cut = true;
            }
        }
        // Lines are buffered by stdio and flushed here about once a second, so event threads do
        // not wait for the disk with each request.
        if (accessLog_ && now - lastFlush >= 1) {
            std::lock_guard logLock(logMutex_);
            std::fflush(accessLog_);
            lastFlush = now;
        }
    }
}

void HttpCore::Log(const Request& r) {
    if (!accessLog_) return;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    double ms = (Now() - r.started) * 1000;
    // "200" for a queued reply, "413-closed" when the reply could not be queued, and plain
    // "closed" when the connection ended before a reply was tried.
    std::string status = r.answered ? std::to_string(r.status)
                         : r.status ? std::to_string(r.status) + "-closed"
                                    : "closed";
    // Made outside the lock, so the event threads only queue their lines one after another.
    char line[512];
    int n = std::snprintf(line, sizeof line, "%s %s %s %s action=%s %s %zu %.1fms\n", when,
                          r.http.clientAddress.c_str(), Printable(r.http.method, 16).c_str(),
                          Printable(r.http.path).c_str(), Printable(r.action, 40).c_str(),
                          status.c_str(), r.replyBytes, ms);
    if (n <= 0) return;
    // snprintf returns the length it wanted, not what it wrote: for 600 the buffer holds 511
    // characters. The last of these is then made the newline that was cut off, so the next line
    // starts cleanly.
    std::size_t size = std::min(static_cast<std::size_t>(n), sizeof line - 1);
    if (size == sizeof line - 1) line[size - 1] = '\n';
    std::lock_guard lock(logMutex_);
    std::fwrite(line, 1, size, accessLog_);
}

}  // namespace deadlanes::server
