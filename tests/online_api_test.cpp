// The game server client against a real server on loopback: URLs, replies, the failure rule,
// and frames that never wait on the network.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/net_faults.h"
#include "support/test_game_server.h"

#include <chrono>
#include <string>
#include <thread>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "engine/platform/app_services.h"
#include "engine/platform/settings.h"
#include "online/api.h"
#include "online/ranking.h"

namespace {

using deadlanes::Api;
using engine::net::HttpResult;
using Clock = std::chrono::steady_clock;

// Two things drive a request: its own Step, which sends it and notices the reply, and the world's
// frames, which run the network system. Tests must keep doing both until it is done. The endpoint
// is shared by all requests, so it is reset before and after each test.
class ApiTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        Api::Reset();
        world_ = std::make_unique<engine::World>();
        // The world owns the system; this pointer is only borrowed and is invalid once the world
        // has been reset.
        net_ = &world_->AddSystem<engine::net::NetSystem>();
    }
    void TearDown() override {
        // The network system goes with the world before the shared Api state is reset, so no
        // request is still running when that happens.
        world_.reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // Frames of 1/60 s until the request is done or `limit` of real time has passed; returns
    // the longest frame.
    std::chrono::duration<double> StepUntilDone(Api::Request& r, double limit = 5) {
        std::chrono::duration<double> longest{0};
        auto start = Clock::now();
        // The limit is real time, not game time. Running out of it is not reported here, so
        // callers check the result or isDone themselves.
        while (!r.isDone() && Clock::now() - start < std::chrono::duration<double>(limit)) {
            auto t0 = Clock::now();
            r.Step();
            world_->Frame(1.0f / 60);
            // Only the step and the frame are timed. The pause below is left out, as it would
            // otherwise count as time spent on the network.
            longest = std::max(longest, std::chrono::duration<double>(Clock::now() - t0));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return longest;
    }
    std::string Log(const std::string& campaign, int day, long long income) {
        // An encrypted day log like the game's own. The player's id comes from the campaign's, so
        // campaign c1 belongs to player p-c1.
        return deadlanes::AES256().Encrypt(
            "{\"playerGuid\":\"p-" + campaign + "\",\"playerName\":\"Ann\",\"campaignGuid\":\"" +
                campaign + "\",\"day\":" + std::to_string(day) +
                ",\"totalIncome\":" + std::to_string(income) + ",\"goldUsed\":0}",
            deadlanes::Config::encryptionKey());
    }
    std::unique_ptr<engine::World> world_;
    engine::net::NetSystem* net_ = nullptr;
};

TEST_F(ApiTest, UrlIsTheEndpointFollowedByThePathWithNothingBetween) {
    // This endpoint ends in a slash and the path begins with one; both are kept, which gives the
    // double slash in the expected address.
    engine::Settings::SetString("apiEndpoint", "http://game.test/game/zub/");
    auto r = Api::Get(deadlanes::Ranking::path + "gold", nullptr);
    EXPECT_EQ(r->url(), "http://game.test/game/zub//api.php?action=GetRanking&type=gold");
    EXPECT_EQ(r->state(), Api::Request::State::NotStarted);
    EXPECT_EQ(net_->inFlight(), 0u);  // nothing is sent before the first step
}

TEST_F(ApiTest, BoardRequestHandsTheRowsToTheCallback) {
    deadlanes::testing::TestGameServer server;
    // Log encrypts its text and Seed is given it plain, so it is deciphered again with the same
    // key.
    server.Seed(deadlanes::AES256().Decrypt(Log("c1", 4, 900), deadlanes::Config::encryptionKey()));
    Api::endpoint = server.endpoint();
    std::string body;
    int calls = 0;
    auto r = Api::Get(deadlanes::Ranking::path + "normal", [&](const std::string& b) {
        body = b;
        ++calls;
    });
    StepUntilDone(*r);
    ASSERT_EQ(r->result(), HttpResult::Success);
    EXPECT_EQ(calls, 1);
    auto set = deadlanes::RankingDataSet::Parse(body);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->data.size(), 1u);
    EXPECT_EQ(set->data[0].playerGuid, "p-c1");
    // The day was logged as the number 4 but comes back in the row as text, while the income stays
    // a number.
    EXPECT_EQ(set->data[0].day, "4");
    EXPECT_EQ(set->data[0].totalIncome, 900);
}

TEST_F(ApiTest, HttpErrorCallsNothingAndPostWithoutCallbackIsSent) {
    deadlanes::testing::TestGameServer server;
    // The two test paths lie at the server's root, so base() is used here and not endpoint().
    Api::endpoint = server.base();
    bool called = false;
    auto failing = Api::Get("/status500", [&](const std::string&) { called = true; });
    StepUntilDone(*failing);
    EXPECT_EQ(failing->result(), HttpResult::ProtocolError);
    EXPECT_EQ(failing->status(), 500);
    EXPECT_FALSE(called);

    // Sent unescaped, the & would start a second field, the + would be read as a space and the %
    // as the start of a code. The last two bytes are one accented letter in UTF-8.
    auto post = Api::Post("/echo", "a b&c=d%+\xC3\xA9", nullptr);
    StepUntilDone(*post);
    EXPECT_EQ(post->result(), HttpResult::Success);
    EXPECT_EQ(server.lastEcho, "a b&c=d%+\xC3\xA9");  // the one form field, intact
}

// A frame that waited on the network would take at least the time-out (seconds); a frame that
// does not stays far below this.
constexpr double kFrameBudget = 0.25;

TEST_F(ApiTest, NetworkFaultsNeverHoldAFrameAndCallNothing) {
    deadlanes::testing::LoopbackSocket silent(true);
    int refused = deadlanes::testing::RefusedPort();
    // These time-outs of about a second end the silent server's case well inside the 10 s that
    // StepUntilDone is given, so the request itself must finish.
    net_->SetTimeouts(1, 1.5f);
    struct Case {
        const char* what;
        std::string endpoint;
    };
    for (const Case& c : {Case{"unresolvable host", "http://no-such-host.invalid/game/zub/"},
                          Case{"refused port", "http://127.0.0.1:" + std::to_string(refused)},
                          Case{"server that never answers", silent.base()}}) {
        SCOPED_TRACE(c.what);
        Api::endpoint = c.endpoint;
        bool called = false;
        auto r = Api::Get("/api.php?action=GetRanking&type=",
                          [&](const std::string&) { called = true; });
        auto longest = StepUntilDone(*r, 10);
        EXPECT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), HttpResult::ConnectionError);
        EXPECT_FALSE(called);
        EXPECT_LT(longest.count(), kFrameBudget);
    }
}

TEST_F(ApiTest, QuittingWithRequestsInFlightReturnsAtOnce) {
    deadlanes::testing::LoopbackSocket silent(true);
    net_->SetTimeouts(0, 0);  // nothing would ever end these on its own
    Api::endpoint = silent.base();
    auto a = Api::Get("/x", nullptr);
    auto b = Api::Post("/y", "data", nullptr);
    Api::endpoint = "http://no-such-host.invalid";
    auto c = Api::Get("/z", nullptr);
    // At least 50 ms of steps and frames pass, so the requests are under way when the world goes.
    for (int i = 0; i < 10; ++i) {
        a->Step(), b->Step(), c->Step();
        world_->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only the two requests to the silent server are sure to be pending. The third may already
    // have failed at its host name, so nothing is claimed about it.
    EXPECT_FALSE(a->isDone());
    EXPECT_FALSE(b->isDone());
    auto t0 = Clock::now();
    // The three request objects outlive the system they were sent through and are destroyed only
    // at the end of the test.
    world_.reset();  // the network system goes with its world, as when the game quits
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), kFrameBudget);
}

}  // namespace
