#pragma once
// A real game server on a loopback port for the client tests: the store in a fresh SQLite file,
// the server's own HTTP side and routes, and test routes that answer 500 ("/status500") or echo
// a form's "data" field ("/echo").
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "server/game_server.h"
#include "server/http_core.h"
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
        server::HttpLimits limits = server_->Limits();
        limits.bind = "127.0.0.1";
        limits.port = 0;
        limits.eventThreads = 2;
        limits.workers = 4;
        server::HttpCore::Handlers handlers = server_->Handlers();
        handlers.handle = [this](const server::HttpRequest& r) -> server::Reply {
            if (r.path == "/status500") return {500, "{\"data\": []}"};
            if (r.path == "/echo") {
                lastEcho = server::GameServer::FormValue(r.body, "data").value_or("<none>");
                return {200, "echo", "text/plain"};
            }
            return server_->Handle(r);
        };
        handlers.quick = [this](const server::HttpRequest& r) -> std::optional<server::Reply> {
            if (r.path == "/status500" || r.path == "/echo") return std::nullopt;
            return server_->Quick(r);
        };
        http_ = std::make_unique<server::HttpCore>(limits, handlers);
        if (!http_->Start(&error_)) http_.reset();
    }
    ~TestGameServer() {
        http_.reset();
        server_.reset();
        store_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return http_ != nullptr; }
    const std::string& error() const { return error_; }
    int port() const { return http_ ? http_->port() : 0; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::string endpoint() const { return base() + "/game/zub/"; }
    server::Store& store() { return *store_; }
    server::GameServer& server() { return *server_; }
    // Puts a campaign record straight into the store as a ranked day, whatever its day and
    // income (for tests of what the board shows, not of what an upload must be).
    void Seed(const std::string& campaignJson) {
        std::string why;
        if (auto log = server::GameServer::ReadCampaign(campaignJson, &why)) {
            log->country = server_->config().defaultCountry;
            store_->AddLog(*log);
        } else {
            ADD_FAILURE() << "not a campaign record: " << why;
        }
    }

    std::string lastEcho;  // written on the server's worker; read after the request is done

  private:
    std::string dir_, error_;
    std::unique_ptr<server::SqliteStore> store_;
    std::unique_ptr<server::GameServer> server_;
    std::unique_ptr<server::HttpCore> http_;
};

}  // namespace deadlanes::testing
