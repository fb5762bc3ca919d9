// The whole way: deadlanes-server started as a user would, the bot playing a campaign day in the
// game binary against it, then the server's board and the game's leaderboard showing that
// player's row in the player's colour. And the day logs' way to the server through what stands
// in between: a network sign-in portal, a server with another passphrase, a log no server takes.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/game_content.h"
#include "support/net_faults.h"
#include "support/run_command.h"
#include "support/stand_in_servers.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/core/asset.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/net/net_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/api.h"
#include "online/ranking.h"

namespace {

using namespace deadlanes;
using deadlanes::testing::kContentFolder;

class EndToEndTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void TearDown() override {
        StopServer();
        world_.reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // Starts the server binary (on the same store each time) and waits until it answers.
    bool StartServer(const std::string& settingsFile = "") {
        port_ = deadlanes::testing::RefusedPort();
        std::string db = dir_ + "/server.db", port = std::to_string(port_);
        server_ = ::fork();
        if (server_ == 0) {
            std::freopen((dir_ + "/server.log").c_str(), "w", stdout);
            if (settingsFile.empty())
                ::execl(DEADLANES_SERVER_BINARY, DEADLANES_SERVER_BINARY, "--port", port.c_str(),
                        "--db", db.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(DEADLANES_SERVER_BINARY, DEADLANES_SERVER_BINARY, "--port", port.c_str(),
                        "--db", db.c_str(), "--config", settingsFile.c_str(),
                        static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        httplib::Client client("127.0.0.1", port_);
        for (int i = 0; i < 500; ++i) {
            if (client.Get("/game/zub//api.php?action=GetRanking&type=")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Stops the server; what it said, the last line telling how many logs it stores.
    std::string StopServer() {
        if (server_ <= 0) return "";
        ::kill(server_, SIGTERM);
        int status = 0;
        ::waitpid(server_, &status, 0);
        server_ = -1;
        std::ifstream in(dir_ + "/server.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the game binary with apiEndpoint set; its output.
    std::string Game(const std::string& endpoint, const std::string& args) {
        std::ofstream(dir_ + "/settings.json") << "{ \"apiEndpoint\": \"" << endpoint << "\" }\n";
        return deadlanes::testing::RunCommand(std::string(DEADLANES_BINARY) + " --headless " +
                                              args + " --data-dir " + dir_ + "/game --config " +
                                              dir_ + "/settings.json 2>&1")
            .output;
    }
    nlohmann::json Outbox() {
        std::ifstream in(dir_ + "/game/outbox.json");
        return nlohmann::json::parse(in, nullptr, false);
    }
    std::string Endpoint() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/game/zub/";
    }

    pid_t server_ = -1;
    int port_ = 0;
    std::unique_ptr<engine::World> world_;
};

TEST_F(EndToEndTest, BotsDayReachesTheServerAndTheLeaderboardShowsThePlayersRow) {
    ASSERT_TRUE(StartServer()) << "deadlanes-server did not answer on port " << port_;
    std::string game = dir_ + "/game";
    std::ofstream(dir_ + "/settings.json") << "{ \"apiEndpoint\": \"" << Endpoint() << "\" }\n";
    std::string cmd = std::string(DEADLANES_BINARY) + " --headless --autoplay --days 1 --seed 2" +
                      " --data-dir " + game + " --config " + dir_ + "/settings.json 2>&1";
    std::string output;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) output += buf;
    // The bot checks the other screens' records too; what matters here is that the day ended.
    if (p) ::pclose(p);
    ASSERT_NE(output.find("day 1  finished"), std::string::npos) << output;

    // Quitting never waits on the network, and a headless bot reaches the quit within
    // milliseconds of the day's end: on a busy machine the reply may not be in yet, and the log
    // then waits for the next start, as it would for a player. Start again until it is taken.
    auto waiting = [&] {
        std::ifstream in(game + "/outbox.json");
        auto j = nlohmann::json::parse(in, nullptr, false);
        return j.is_discarded() || !j["entries"].empty();
    };
    for (int start = 0; start < 20 && waiting(); ++start) {
        std::string again = std::string(DEADLANES_BINARY) + " --headless --frames 600" +
                            " --data-dir " + game + " --config " + dir_ + "/settings.json" +
                            " >/dev/null 2>&1";
        EXPECT_EQ(std::system(again.c_str()), 0);
    }
    EXPECT_FALSE(waiting()) << "the day's log is still waiting after 20 starts";

    // The game's own records: who played.
    engine::SetDataFolderOverride(game);
    Forget();
    const std::string me = DO::Player().playerGuid;

    httplib::Client client("127.0.0.1", port_);
    auto board = client.Get("/game/zub//api.php?action=GetRanking&type=normal");
    ASSERT_TRUE(board);
    auto rows = nlohmann::json::parse(board->body)["data"];
    ASSERT_EQ(rows.size(), 1u) << board->body;
    EXPECT_EQ(rows[0]["playerGuid"], me);
    EXPECT_EQ(rows[0]["day"], "1");

    // The leaderboard as the game-over screen has it, loading from the same server.
    for (const auto& e : deadlanes::testing::LoadGameAssets()) ADD_FAILURE() << e;
    world_ = std::make_unique<engine::World>();
    world_->content().SetFolder(kContentFolder);
    world_->AddSystem<engine::net::NetSystem>();
    Api::endpoint = Endpoint();
    engine::GameObject* boardTemplate = world_->content().LoadTemplate("Ui/RankingBoard");
    ASSERT_NE(boardTemplate, nullptr);
    auto* ranking = engine::Instantiate(boardTemplate)->GetComponent<Ranking>();
    ASSERT_NE(ranking, nullptr);
    auto start = std::chrono::steady_clock::now();
    do {
        world_->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((!ranking->request() || !ranking->request()->isDone()) &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    world_->Frame(1.0f / 60);
    engine::GameObject* list = ranking->listView.get();
    ASSERT_EQ(list->childCount(), 1u);
    engine::GameObject* row = list->children()[0];
    EXPECT_EQ(row->GetComponent<engine::ui::Image>()->color, ranking->playerRowColor);
    EXPECT_EQ(row->Find("Name")->GetComponent<engine::ui::Text>()->GetText(),
              rows[0]["playerName"].get<std::string>());
    EXPECT_FALSE(ranking->loadingView->activeSelf());
}

TEST_F(EndToEndTest, DayLogsWaitBehindAPortalAndAWrongKeyThenReachTheServerOnce) {
    // Two days played behind a sign-in portal: it answers 200 with its page, nothing is lost.
    deadlanes::testing::StandInServers portal;
    std::string out = Game(portal.endpoint("/portal"), "--autoplay --days 2 --seed 2");
    ASSERT_NE(out.find("day 2  finished"), std::string::npos) << out;
    EXPECT_NE(out.find("web page"), std::string::npos) << out;
    EXPECT_GT(portal.requests, 0);
    ASSERT_EQ(Outbox()["entries"].size(), 2u) << Outbox();

    // The game server with another passphrase: it cannot read them, they stay, said once.
    std::ofstream(dir_ + "/wrong-key.json") << R"({ "encryptionKey": "not the game's" })";
    ASSERT_TRUE(StartServer(dir_ + "/wrong-key.json"));
    out = Game(Endpoint(), "--frames 3000");
    std::string line = "cannot be deciphered with this server's passphrase (wrong-passphrase)";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find(line), out.rfind(line)) << out;
    EXPECT_EQ(Outbox()["entries"].size(), 2u);
    EXPECT_NE(StopServer().find("(0 logs stored)"), std::string::npos);

    // A log that no game server takes, beside them.
    nlohmann::json outbox = Outbox();
    std::string notADay = AES256().Encrypt(R"({"day": 3})", Config::encryptionKey());
    outbox["entries"].push_back({{"id", 99}, {"data", notADay}});
    std::ofstream(dir_ + "/game/outbox.json") << outbox.dump();

    // The key put right: both days arrive once, the other log is kept aside with its reason.
    ASSERT_TRUE(StartServer());
    for (int start = 0; start < 5 && !Outbox()["entries"].empty(); ++start)
        out = Game(Endpoint(), "--frames 3000");
    EXPECT_TRUE(Outbox()["entries"].empty()) << Outbox() << out;
    std::vector<std::filesystem::path> rejected;
    for (auto& f : std::filesystem::directory_iterator(dir_ + "/game/rejected"))
        rejected.push_back(f.path());
    ASSERT_EQ(rejected.size(), 1u);
    std::ifstream in(rejected[0]);
    auto aside = nlohmann::json::parse(in);
    EXPECT_EQ(aside["entries"][0]["data"], notADay);
    EXPECT_NE(aside["reason"].get<std::string>().find("not-a-campaign-log"), std::string::npos);
    Game(Endpoint(), "--frames 600");  // a later start sends nothing again
    httplib::Client client("127.0.0.1", port_);
    auto board = client.Get("/game/zub//api.php?action=GetRanking&type=normal");
    ASSERT_TRUE(board);
    EXPECT_EQ(nlohmann::json::parse(board->body)["data"][0]["day"], "2") << board->body;
    EXPECT_NE(StopServer().find("(2 logs stored)"), std::string::npos);
}

}  // namespace
