#pragma once
// A real game server on a loopback port for the client tests: the store in a fresh SQLite file,
// the server's own routes, and test routes that answer 500 ("/status500") or echo a form's
// "data" field ("/echo").
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/game_server.h"
#include "server/sqlite_store.h"

namespace deadlanes::testing {

class TestGameServer {
  public:
    explicit TestGameServer(server::ServerConfig config = {}) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-server-XXXXXX").string();
        if (::mkdtemp(tmpl.data())) dir_ = tmpl;
        store_ = std::make_unique<server::SqliteStore>(dir_ + "/server.db");
        server_ = std::make_unique<server::GameServer>(config, *store_);
        server_->Mount(http_);
        // One request per connection: stopping never waits on an idle kept-alive connection.
        http_.set_keep_alive_max_count(1);
        http_.Get("/status500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("{\"data\": []}", "application/json");
        });
        http_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            lastEcho = server::GameServer::FormValue(req.body, "data").value_or("<none>");
            res.set_content("echo", "text/plain");
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TestGameServer() {
        http_.stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string endpoint() const { return base() + "/game/zub/"; }
    server::Store& store() { return *store_; }
    server::GameServer& server() { return *server_; }

    std::string lastEcho;  // written on the server's thread; read after the request is done

  private:
    std::string dir_;
    std::unique_ptr<server::SqliteStore> store_;
    std::unique_ptr<server::GameServer> server_;
    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace deadlanes::testing
