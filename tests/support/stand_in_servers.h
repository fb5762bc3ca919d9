#pragma once
// Web servers that are not the game server, on one loopback port, each under its own prefix
// (use base() + prefix + "/game/zub/" as the endpoint):
//   /portal    a network sign-in portal: 200 with its HTML page for every request
//   /bare      a page without a type: 200, application/octet-stream, "<!DOCTYPE html>..."
//   /plain     a server that answers 200 "OK" as plain text
//   /moved     302 to another host name of the same machine ("localhost"), which answers 200
//   /proxy400  400 "Bad Request" as plain text, as a proxy in front of a server would
//   (any other path: 404 with an empty body)
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace deadlanes::testing {

class StandInServers {
  public:
    StandInServers() {
        const char* page =
            "<!DOCTYPE html><html><head><title>Sign in</title></head>"
            "<body><form>Accept the terms to use this network</form></body></html>";
        http_.Post(R"(/portal/.*)", [this, page](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content(page, "text/html; charset=utf-8");
        });
        http_.Post(R"(/bare/.*)", [this, page](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content(std::string("\n  ") + page, "application/octet-stream");
        });
        http_.Post(R"(/plain/.*)", [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content("OK", "text/plain");
        });
        http_.Post(R"(/moved/.*)", [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_redirect("http://localhost:" + std::to_string(port_) + "/login");
        });
        auto login = [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.set_content("{\"ok\": true}", "application/json");
        };
        http_.Get("/login", login);
        http_.Post("/login", login);
        http_.Post(R"(/proxy400/.*)", [this](const httplib::Request&, httplib::Response& r) {
            ++requests;
            r.status = 400;
            r.set_content("Bad Request", "text/plain");
        });
        http_.set_keep_alive_max_count(1);
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~StandInServers() {
        http_.stop();
        if (thread_.joinable()) thread_.join();
    }
    StandInServers(const StandInServers&) = delete;
    StandInServers& operator=(const StandInServers&) = delete;
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string endpoint(const std::string& prefix) const { return base() + prefix + "/game/zub/"; }

    std::atomic<int> requests{0};

  private:
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace deadlanes::testing
