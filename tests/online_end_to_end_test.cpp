// The whole way: deadlanes-server started as a user would, the bot playing a campaign day in the
// game binary against it, then the server's board and the game's leaderboard showing that
// player's row in the player's colour.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/net_faults.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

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
const std::string kContent = std::string(DEADLANES_SOURCE_DIR) + "/content";

// Holds the server process and the world that shows the leaderboard. StartServer must run before
// Endpoint is used, because it chooses the port.
class EndToEndTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void TearDown() override {
        // The guard matters because kill with -1 would signal every process this user may signal.
        // Waiting after SIGTERM reaps the child, so the server has let go of its database and log
        // before the folder is torn down.
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status = 0;
            ::waitpid(server_, &status, 0);
        }
        world_.reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // Starts the server binary and waits until it answers.
    bool StartServer() {
        // The port is chosen here rather than by the server, since the polling client and the
        // game's settings need to know it too.
        port_ = deadlanes::testing::RefusedPort();
        std::string db = dir_ + "/server.db", port = std::to_string(port_);
        // The parent keeps the child's id for TearDown. If fork fails, server_ stays -1, nothing
        // is killed, and the polling below ends in false.
        server_ = ::fork();
        if (server_ == 0) {
            std::freopen((dir_ + "/server.log").c_str(), "w", stdout);
            ::execl(DEADLANES_SERVER_BINARY, DEADLANES_SERVER_BINARY, "--port", port.c_str(),
                    "--db", db.c_str(), static_cast<char*>(nullptr));
            // Reached only when exec fails. _Exit leaves at once, so the child never returns into
            // the test or runs the parent's exit handlers.
            std::_Exit(127);
        }
        httplib::Client client("127.0.0.1", port_);
        // Any HTTP reply counts as an answer, whatever its status. With 500 tries 10 ms apart, a
        // server that keeps refusing is given up after about 5 seconds.
        for (int i = 0; i < 500; ++i) {
            if (client.Get("/game/zub//api.php?action=GetRanking&type=")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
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
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the game is launched.
    std::ofstream(dir_ + "/settings.json") << "{ \"apiEndpoint\": \"" << Endpoint() << "\" }\n";
    // Standard error joins the pipe, so a failed assertion below can print everything the game
    // said. Reading to the end of the pipe also makes the test wait for the game.
    std::string cmd = std::string(DEADLANES_BINARY) + " --headless --autoplay --days 1 --seed 2" +
                      " --data-dir " + game + " --config " + dir_ + "/settings.json 2>&1";
    std::string output;
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) output += buf;
    // The bot checks the other screens' records too; what matters here is that the day ended.
    if (p) ::pclose(p);
    ASSERT_NE(output.find("day 1  finished"), std::string::npos) << output;

    // The game's own records: who played, and that no log is left waiting.
    engine::SetDataFolderOverride(game);
    // Comes after the folder switch and before DO::Player(), so that the player read next is the
    // one the game binary saved.
    Forget();
    const std::string me = DO::Player().playerGuid;
    std::ifstream outbox(game + "/outbox.json");
    ASSERT_TRUE(outbox);
    EXPECT_TRUE(nlohmann::json::parse(outbox)["entries"].empty());

    httplib::Client client("127.0.0.1", port_);
    auto board = client.Get("/game/zub//api.php?action=GetRanking&type=normal");
    ASSERT_TRUE(board);
    auto rows = nlohmann::json::parse(board->body)["data"];
    // The database is new and one player has played one campaign, so exactly one row is expected.
    ASSERT_EQ(rows.size(), 1u) << board->body;
    EXPECT_EQ(rows[0]["playerGuid"], me);
    EXPECT_EQ(rows[0]["day"], "1");

    // The leaderboard as the game-over screen has it, loading from the same server.
    std::vector<std::string> errors;
    engine::Assets::Clear();
    engine::Assets::LoadAll(kContent, errors);
    world_ = std::make_unique<engine::World>();
    world_->content().SetFolder(kContent);
    world_->AddSystem<engine::net::NetSystem>();
    // The settings file went only to the game process; this process is given the address directly,
    // before any frame can start the board's request.
    Api::endpoint = Endpoint();
    engine::GameObject* boardTemplate = world_->content().LoadTemplate("Ui/RankingBoard");
    ASSERT_NE(boardTemplate, nullptr);
    auto* ranking = engine::Instantiate(boardTemplate)->GetComponent<Ranking>();
    ASSERT_NE(ranking, nullptr);
    auto start = std::chrono::steady_clock::now();
    // The body runs first because the board has no request until it makes one. The 5 second cap is
    // real time, not frame time.
    do {
        world_->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while ((!ranking->request() || !ranking->request()->isDone()) &&
             std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    // One more frame lets work left for the frame after the reply finish before the rows are
    // counted.
    world_->Frame(1.0f / 60);
    engine::GameObject* list = ranking->listView.get();
    ASSERT_EQ(list->childCount(), 1u);
    engine::GameObject* row = list->children()[0];
    EXPECT_EQ(row->GetComponent<engine::ui::Image>()->color, ranking->playerRowColor);
    EXPECT_EQ(row->Find("Name")->GetComponent<engine::ui::Text>()->GetText(),
              rows[0]["playerName"].get<std::string>());
    EXPECT_FALSE(ranking->loadingView->activeSelf());
}

}  // namespace
