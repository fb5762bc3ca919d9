/*
 * Runs HTTP transfers without blocking the frame: Send prepares a libcurl handle and adds it to
 * one shared multi handle, and Step drives them all, fills in the requests that ended and then
 * calls their onDone. Every request sent gets a serial number. The outcome tap is shown the
 * results of real transfers under that number; an outcome source, while set, takes the place of
 * the network, and requests wait until it has a result for their serial. Step also calls the
 * functions given to Run once per frame until they return false.
 */
#include "engine/net/net_system.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/app_services.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace engine::net {

DL_REGISTER_SYSTEM(NetSystem, 600)

std::string FormField(const std::string& name, const std::string& value) {
    // The name is escaped too, so a "=" or "&" inside either part is not read as a separator.
    return UrlEscape(name) + "=" + UrlEscape(value);
}

std::string UrlHost(const std::string& url) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return "";
    std::size_t start = scheme + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    if (std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    // An IPv6 address contains colons itself, so the port may be cut at the first colon only when
    // there are no brackets: "[::1]:80" gives "::1". If the closing bracket is absent, everything
    // after the opening one is taken.
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        host = authority.substr(1, close == std::string::npos ? close : close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can hold.
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

// Owns the libcurl handle and its header list. libcurl holds raw pointers to this object and its
// error buffer, so it lives behind a unique_ptr and keeps its address when the list of transfers
// grows. It must be taken off the multi handle before it is destroyed.
struct NetSystem::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    uint64_t serial = 0;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The handle goes first, as it still refers to the header list.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

// This hook and the source below belong to the process, not to a NetSystem, so they survive one
// being destroyed and replaced. An empty function means that none is set.
std::function<void(const HttpOutcome&)>& Tap() {
    static std::function<void(const HttpOutcome&)> tap;
    return tap;
}
std::function<bool(uint64_t, HttpOutcome&)>& Source() {
    static std::function<bool(uint64_t, HttpOutcome&)> source;
    return source;
}

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!(info->features & CURL_VERSION_ASYNCHDNS))
            Log::Warning(
                "libcurl has no threaded name resolver: resolving a server name may stall a "
                "frame");
    });
}

// The limit is checked before the piece is stored, so the body never exceeds it: with a limit of
// 100 and 90 bytes held, 10 more fit and 11 end the transfer. The flag lets Finish tell this case
// from other write errors.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<NetSystem::Transfer*>(user);
    std::size_t n = size * count;
    std::string& body = t->request->responseBody;
    if (body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    body.append(data, n);
    return n;
}

long Milliseconds(float seconds) {
    // Written as a negated comparison so that NaN also gives 0. The cap of one day, 86400000 ms,
    // fits a 32-bit long; 2.5 seconds give 2500.
    if (!(seconds > 0) || !std::isfinite(seconds)) return 0;
    return static_cast<long>(std::min(seconds, 86400.0f) * 1000.0f);
}

}  // namespace

NetSystem::NetSystem() {
    GlobalInit();
    // Without a multi handle the object stays usable: Send then ends each real request at once as
    // a ConnectionError.
    multi_ = curl_multi_init();
    if (!multi_) Log::Error("network: libcurl could not start; every request will fail");
    SetTimeouts(Settings::GetFloat("netConnectTimeoutSeconds", 5),
                Settings::GetFloat("netTimeoutSeconds", 20));
}

// Requests still running are dropped without a call to onDone. The easy handles are removed and
// freed before the multi handle, the order libcurl asks for.
NetSystem::~NetSystem() {
    // Removing an easy handle never waits: a lookup still running on the resolver thread is
    // left to finish on its own.
    for (auto& t : transfers_)
        if (multi_ && t->easy) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<System> NetSystem::Create(World&, const EngineOptions&) {
    return std::make_unique<NetSystem>();
}

NetSystem* NetSystem::Current() {
    World* w = World::Current();
    return w ? w->GetSystem<NetSystem>() : nullptr;
}

// Read when a request is sent, so transfers already running keep the limits they started with.
void NetSystem::SetTimeouts(float connectSeconds, float totalSeconds) {
    connectTimeoutMs_ = Milliseconds(connectSeconds);
    totalTimeoutMs_ = Milliseconds(totalSeconds);
}

void NetSystem::SetOutcomeTap(std::function<void(const HttpOutcome&)> tap) {
    Tap() = std::move(tap);
}

void NetSystem::SetOutcomeSource(std::function<bool(uint64_t, HttpOutcome&)> source) {
    Source() = std::move(source);
}

HttpOutcome NetSystem::OutcomeOf(uint64_t serial, const HttpRequest& r) {
    return {serial,         r.result, r.status, r.responseBody, r.responseContentType,
            r.effectiveUrl, r.error};
}

void NetSystem::Send(std::shared_ptr<HttpRequest> request) {
    if (!request) return;
    // Wiping the previous outcome lets a finished request object be sent again. The effective URL
    // starts as the requested one, so a transfer that fails early still names it.
    request->result = HttpResult::InProgress;
    request->status = 0;
    request->responseBody.clear();
    request->responseContentType.clear();
    request->effectiveUrl = request->url;
    request->error.clear();
    // Counted before the source is consulted, so a request gets the same serial played back as
    // recorded, provided the requests are sent in the same order. The first is 1; a null request
    // uses none.
    const uint64_t serial = ++sent_;
    if (Source()) {
        replayed_.emplace_back(serial, std::move(request));
        return;
    }
    // An outcome known at once is recorded as one of the next step.
    auto endNow = [&] {
        // The tap comes before onDone, which is free to change the request or send others. Both
        // run inside Send here, so a caller must be ready for onDone before Send returns.
        if (Tap()) Tap()(OutcomeOf(serial, *request));
        if (request->onDone) request->onDone(*request);
    };
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->serial = serial;
    t->maxBytes = maxReplyBytes_;
    t->easy = multi_ ? curl_easy_init() : nullptr;
    if (!t->easy) {
        request->result = HttpResult::ConnectionError;
        request->error = "libcurl could not start a transfer";
        endNow();
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request->url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // Removing a transfer whose name lookup still runs leaves the resolver thread to end on its
    // own instead of waiting for it: quitting never waits on a DNS server that does not answer.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, totalTimeoutMs_);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // Lets Step get from the bare handle in libcurl's message back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    std::string agent = "deadlanes/" + AppVersion();
    curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());  // copied by libcurl
    if (request->method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // A redirected form stays a POST (http to https, say); it does not become a GET.
        curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        // The explicit size lets the body contain zero bytes; without it libcurl would measure the
        // body as a C string.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request->body.size()));
        // libcurl keeps only the pointer to the body, so the caller must not change the body until
        // the transfer has ended.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request->body.c_str());  // request outlives it
        if (!request->contentType.empty()) {
            std::string h = "Content-Type: " + request->contentType;
            t->headers = curl_slist_append(t->headers, h.c_str());
        }
        // No "Expect: 100-continue" round trip for larger bodies.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        request->result = HttpResult::ConnectionError;
        request->error = "libcurl refused the transfer";
        endNow();
        return;
    }
    transfers_.push_back(std::move(t));
}

// Must run before the Transfer is destroyed: the strings libcurl returns belong to the easy handle
// and are copied here.
void NetSystem::Finish(Transfer& t, int curlCode) {
    HttpRequest& r = *t.request;
    char* text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text)
        r.effectiveUrl = text;
    text = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text)
        r.responseContentType = text;
    // CURLE_OK means only that a reply arrived in full. A 404 lands here too and becomes a
    // ProtocolError with the text "HTTP 404".
    if (curlCode == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &code);
        r.status = code;
        r.result = code >= 400 ? HttpResult::ProtocolError : HttpResult::Success;
        if (code >= 400) r.error = "HTTP " + std::to_string(code);
    } else {
        r.result = HttpResult::ConnectionError;
        // The size limit is tested first, since libcurl itself would report just a write error.
        // The status stays 0 as Send left it, and the body may hold what arrived before the
        // failure.
        r.error = t.tooLarge ? "reply larger than " + std::to_string(t.maxBytes) + " bytes"
                  : t.errorText[0]
                      ? std::string(t.errorText)
                      : std::string(curl_easy_strerror(static_cast<CURLcode>(curlCode)));
    }
}

void NetSystem::Step() {
    if (!replayed_.empty() && Source()) {
        std::vector<std::shared_ptr<HttpRequest>> ended;
        for (auto it = replayed_.begin(); it != replayed_.end();) {
            HttpOutcome o;
            // False means that the outcome is not due yet, so the request is asked about again in
            // the next step.
            if (!Source()(it->first, o)) {
                ++it;
                continue;
            }
            HttpRequest& r = *it->second;
            // An outcome still marked InProgress would leave isDone false after onDone had run, so
            // it is turned into a failure.
            r.result = o.result == HttpResult::InProgress ? HttpResult::ConnectionError : o.result;
            r.status = o.status;
            r.responseBody = std::move(o.body);
            r.responseContentType = std::move(o.contentType);
            r.effectiveUrl = std::move(o.effectiveUrl);
            r.error = std::move(o.error);
            ended.push_back(std::move(it->second));
            it = replayed_.erase(it);
        }
        // Called after the loop because onDone may call Send, which appends to replayed_ and would
        // invalidate the iterator.
        for (auto& r : ended)
            if (r->onDone) r->onDone(*r);
    }
    if (multi_ && !transfers_.empty()) {
        auto* m = static_cast<CURLM*>(multi_);
        int running = 0;
        curl_multi_perform(m, &running);
        std::vector<std::unique_ptr<Transfer>> done;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // The result is copied first because removing the handle invalidates the message.
            int code = msg->data.result;
            curl_multi_remove_handle(m, msg->easy_handle);
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [&](const auto& p) { return p.get() == t; });
            if (it == transfers_.end()) continue;
            Finish(**it, code);
            if (Tap()) Tap()(OutcomeOf((*it)->serial, *(*it)->request));
            // Moving the transfer out before the callbacks keeps the request alive through them
            // and means it no longer counts as in flight.
            done.push_back(std::move(*it));
            transfers_.erase(it);
        }
        // Callbacks last: they may start new transfers.
        for (auto& t : done)
            if (t->request->onDone) t->request->onDone(*t->request);
    }
    // Runs after the transfers, so a step function already sees what ended in this frame, and one
    // added by an onDone above runs in this same pass.
    if (!sequences_.empty()) {
        // Sequences added during this pass wait for the next frame.
        std::vector<std::function<bool()>> current;
        current.swap(sequences_);
        std::vector<std::function<bool()>> keep;
        for (auto& s : current)
            if (s && s()) keep.push_back(std::move(s));
        // The survivors stay in order ahead of the newcomers: if A, B and C run, B returns false
        // and A adds D, the list becomes A, C, D.
        keep.insert(keep.end(), std::make_move_iterator(sequences_.begin()),
                    std::make_move_iterator(sequences_.end()));
        sequences_ = std::move(keep);
    }
}

void NetSystem::Run(std::function<bool()> step) {
    if (step) sequences_.push_back(std::move(step));
}

// Ends every waiting request as a ConnectionError with the text "aborted" and calls its onDone,
// but not the tap. Functions given to Run stay in place.
void NetSystem::AbortAll() {
    // Moved out first so that a callback that sends a request does not alter the list being
    // walked.
    auto replayed = std::move(replayed_);
    replayed_.clear();
    for (auto& [serial, r] : replayed) {
        r->result = HttpResult::ConnectionError;
        r->error = "aborted";
        if (r->onDone) r->onDone(*r);
    }
    auto list = std::move(transfers_);
    transfers_.clear();
    for (auto& t : list) {
        if (multi_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        t->request->result = HttpResult::ConnectionError;
        t->request->error = "aborted";
    }
    // A second pass, so all of these requests are off the multi handle and marked before any
    // callback runs. Transfers the callbacks start go into the emptied list and keep running.
    for (auto& t : list)
        if (t->request->onDone) t->request->onDone(*t->request);
}

std::size_t NetSystem::inFlight() const {
    return transfers_.size() + replayed_.size();
}

}  // namespace engine::net
