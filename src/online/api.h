#pragma once
// The game's client for its own game server. The base URL is the setting "apiEndpoint" (it ends
// with "/game/zub/"); a request's URL is that base followed directly by the path, so the paths
// in use ("/api.php?...") give a double slash. A request is a sequence: nothing is sent until its
// owner steps it, once per frame, and its callback runs on the main thread inside a step. A
// failed request (no connection, an HTTP error status) calls nothing; any other reply hands its
// body to the callback as it came.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/http_request.h"

namespace deadlanes {

class Api {
  public:
    using CallbackDelegate = std::function<void(const std::string&)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    // The game server's base URL: read from the setting "apiEndpoint" when the class is first
    // used (a request is made); assign before that to use another.
    static inline std::string endpoint;

    class Request {
      public:
        enum class State { NotStarted, Waiting, Done };

        // One step of the sequence: the first sends the request, later ones watch for its end,
        // apply the failure rule and run the callback. True while the sequence goes on.
        bool Step();
        State state() const { return state_; }
        bool isDone() const { return state_ == State::Done; }
        const std::string& url() const { return url_; }
        // The outcome once done (Success, ConnectionError or ProtocolError) and the HTTP status.
        engine::net::HttpResult result() const;
        long status() const;
        // The transfer as it ended (reply body, its type, where it came from); nullptr before
        // the first step.
        const engine::net::HttpRequest* transfer() const { return http_.get(); }

      private:
        friend class Api;
        std::string method_, url_, data_;
        Fields moreFields_;
        CallbackDelegate callback_;
        std::shared_ptr<engine::net::HttpRequest> http_;
        State state_ = State::NotStarted;
    };

    static std::shared_ptr<Request> Get(const std::string& path, CallbackDelegate callback);
    // A URL-encoded form with the field "data" (and the further fields given, after it);
    // callback may be empty.
    static std::shared_ptr<Request> Post(const std::string& path, const std::string& data,
                                         CallbackDelegate callback, Fields moreFields = {});
    // Steps the sequence once per frame from the network system until it ends, for a request
    // whose owner will not be there to step it (an upload as the scene fades out).
    static void Start(std::shared_ptr<Request> request);

    // endpoint + path, exactly (the endpoint read first if it has not been).
    static std::string Url(const std::string& path);
    // Forgets the endpoint so the next use reads the setting again (tests).
    static void Reset() { endpoint.clear(); }

  private:
    static void EnsureEndpoint();
};

}  // namespace deadlanes
