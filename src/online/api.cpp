/*
 * Builds GET and POST requests and carries each through sending, waiting and finishing. Get and
 * Post just fill in a Request; its first Step creates and sends the HttpRequest, and later steps
 * poll it until it ends. Start hands that stepping to the network system. Requests share the
 * static endpoint, read from the settings on first use.
 */
#include "online/api.h"

#include "engine/net/net_system.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"

namespace deadlanes {

using engine::net::HttpRequest;
using engine::net::HttpResult;
using engine::net::NetSystem;

// An endpoint that is already set is kept unchecked. A malformed setting gets a warning but is
// used all the same.
void Api::EnsureEndpoint() {
    if (!endpoint.empty()) return;
    endpoint = engine::Settings::GetString("apiEndpoint", "http://127.0.0.1:8420/game/zub/");
    const std::string tail = "/game/zub/";
    bool web = endpoint.rfind("http://", 0) == 0 || endpoint.rfind("https://", 0) == 0;
    if (!web || endpoint.size() < tail.size() ||
        endpoint.compare(endpoint.size() - tail.size(), tail.size(), tail) != 0)
        engine::Log::Warning("setting apiEndpoint: \"" + endpoint +
                             "\" is not an http(s) address ending with \"/game/zub/\"; the "
                             "leaderboard and the day logs will not reach the game server");
}

std::string Api::Url(const std::string& path) {
    EnsureEndpoint();
    return endpoint + path;
}

std::shared_ptr<Api::Request> Api::Get(const std::string& path, CallbackDelegate callback) {
    auto r = std::make_shared<Request>();
    r->method_ = "GET";
    r->url_ = Url(path);
    r->callback_ = std::move(callback);
    return r;
}

std::shared_ptr<Api::Request> Api::Post(const std::string& path, const std::string& data,
                                        CallbackDelegate callback, Fields moreFields) {
    auto r = std::make_shared<Request>();
    r->method_ = "POST";
    r->url_ = Url(path);
    r->data_ = data;
    r->moreFields_ = std::move(moreFields);
    r->callback_ = std::move(callback);
    return r;
}

void Api::Start(std::shared_ptr<Request> request) {
    if (!request) return;
    NetSystem* net = NetSystem::Current();
    if (!net) return;
    // Sends at once instead of a frame later. The lambda below shares ownership, so the request
    // outlives a caller that lets go of it.
    request->Step();
    if (request->isDone()) return;
    net->Run([request] { return request->Step(); });
}

bool Api::Request::Step() {
    switch (state_) {
        case State::NotStarted: {
            http_ = std::make_shared<HttpRequest>();
            http_->method = method_;
            http_->url = url_;
            if (method_ == "POST") {
                http_->body = engine::net::FormField("data", data_);
                for (const auto& [name, value] : moreFields_)
                    http_->body += "&" + engine::net::FormField(name, value);
                http_->contentType = "application/x-www-form-urlencoded";
            }
            state_ = State::Waiting;
            if (NetSystem* net = NetSystem::Current()) {
                net->Send(http_);
            } else {
                // Recorded in the request so that result() reports the failure; a later step then
                // ends the sequence without the callback.
                http_->result = HttpResult::ConnectionError;
                http_->error = "no network system";
            }
            return true;
        }
        case State::Waiting:
            if (!http_->isDone()) return true;
            // Set before the callback runs, so a callback that steps this request again gets false
            // instead of being run twice.
            state_ = State::Done;
            if (http_->result == HttpResult::Success) {
                if (callback_) callback_(http_->responseBody);
            } else {
                engine::Log::Debug("api: " + method_ + " " + url_ + " failed: " + http_->error);
            }
            return false;
        case State::Done:
            return false;
    }
    return false;
}

HttpResult Api::Request::result() const {
    // Without http_ nothing has been sent yet, and that also reads as InProgress.
    return http_ ? http_->result : HttpResult::InProgress;
}

long Api::Request::status() const {
    return http_ ? http_->status : 0;
}

}  // namespace deadlanes
