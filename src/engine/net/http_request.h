#pragma once
// One HTTP transfer run by the network system: the request as built by the caller, and the
// outcome, filled in on the main thread when the transfer has ended.
#include <functional>
#include <string>

namespace engine::net {

enum class HttpResult {
    InProgress,
    Success,          // a reply arrived with a status below 400
    ConnectionError,  // no reply: unresolvable host, refused, timed out, aborted, too large
    ProtocolError,    // a reply with an HTTP error status (400 and above)
};

class HttpRequest {
  public:
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::string body;         // POST only
    std::string contentType;  // POST only ("application/x-www-form-urlencoded")

    HttpResult result = HttpResult::InProgress;
    long status = 0;  // HTTP status of the reply, 0 without one
    std::string responseBody;
    std::string responseContentType;  // the reply's Content-Type header, "" without one
    // Where the reply came from: the URL after the redirects that were followed.
    std::string effectiveUrl;
    std::string error;  // why a transfer failed, for debug lines

    bool isDone() const { return result != HttpResult::InProgress; }

    // Called once on the main thread, during the network system's step, when the transfer ends.
    std::function<void(HttpRequest&)> onDone;
};

// "data=..." with every byte outside the unreserved set percent-encoded.
std::string FormField(const std::string& name, const std::string& value);

// The host of an http(s) URL, lower-cased, without user, port, path or brackets; "" when the
// text has no "scheme://".
std::string UrlHost(const std::string& url);

}  // namespace engine::net
