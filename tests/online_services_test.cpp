// Service start-up and analytics events.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/do.h"
#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "online/analytics.h"
#include "online/initialize_services.h"
#include "online/online_services.h"

namespace {

using namespace deadlanes;

// Reads the events back in the order they were written. A missing file gives an empty list, and a
// line that is not valid JSON makes parse throw, which fails the test.
std::vector<nlohmann::json> Lines() {
    std::vector<nlohmann::json> out;
    std::ifstream in(JsonLinesAnalytics::FilePath());
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class AnalyticsTest : public deadlanes::testing::FreshDataFolder {};

TEST_F(AnalyticsTest, EventsAreJsonLinesWithTheirParameters) {
    // Without a service of its own, Analytics writes to the file that Lines reads.
    Analytics::SetService(nullptr);
    DO::Campaign().day = 4;
    Analytics::CampaignEvent("CampaignGameStart");
    Analytics::PlayerEvent("PlaygroundGameStart");
    // The axe is bought twice on purpose: equal events are not merged, so two starts and three
    // purchases make five lines.
    for (const char* item : {"Axe", "MAC11", "Axe"}) Analytics::CampaignBuy(item);
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "CampaignGameStart");
    // The whole object is compared, so a surplus parameter fails as surely as a missing one.
    EXPECT_EQ(lines[0]["params"], nlohmann::json({{"campaign_id", DO::Campaign().campaignGuid},
                                                  {"day", 4},
                                                  {"player_id", DO::Player().playerGuid}}));
    // The JSON library treats 4 and 4.0 as equal, so the comparison above would not notice a day
    // written as a float.
    EXPECT_TRUE(lines[0]["params"]["day"].is_number_integer());
    EXPECT_EQ(lines[1]["params"], nlohmann::json({{"player_id", DO::Player().playerGuid}}));
    EXPECT_EQ(lines[4]["event"], "CampaignBuy");
    EXPECT_EQ(lines[4]["params"]["item"], "Axe");
    // Ten characters of date, the T, eight of time and the Z make 20, so there are no fractions of
    // a second.
    EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 20u);  // 2026-12-23T19:30:00Z
}

// A back end whose steps end only when the test says so, or fail.
class ScriptedServices : public OnlineServices {
  public:
    // The task is kept in init and stays unfinished until a test sets its state, which lets the
    // test hold the launch at its first step.
    std::shared_ptr<ServiceTask> Initialize() override { return init = Task(); }
    bool isSignedIn() const override { return false; }
    std::shared_ptr<ServiceTask> SignInAnonymously() override {
        ++signIns;
        return failSignIn ? ServiceTask::Done(false, "refused") : ServiceTask::Done(true);
    }
    void SetConfigHandler(std::function<void(const RemoteConfigResponse&)> h) override {
        handler = std::move(h);
    }
    std::shared_ptr<ServiceTask> FetchConfig(const ConfigAttributes& u,
                                             const ConfigAttributes& a) override {
        ++fetches;
        // One flag covers both sets of attributes; a single entry in either makes it false.
        emptyAttributes = u.empty() && a.empty();
        return ServiceTask::Done(true);
    }
    static std::shared_ptr<ServiceTask> Task() { return std::make_shared<ServiceTask>(); }
    std::shared_ptr<ServiceTask> init;
    std::function<void(const RemoteConfigResponse&)> handler;
    bool failSignIn = false, emptyAttributes = false;
    int signIns = 0, fetches = 0;
};

class ServicesTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        // This flag is static and outlives a test. If it stayed set, the next test's launch would
        // start nothing.
        InitializeServices::launched = false;
        world_.AddSystem<engine::net::NetSystem>();
        auto s = std::make_unique<ScriptedServices>();
        // Ownership passes to OnlineServices below. The raw pointer is kept to read the counters
        // and is good until TearDown replaces the instance.
        services_ = s.get();
        OnlineServices::SetInstance(std::move(s));
    }
    void TearDown() override {
        OnlineServices::SetInstance(nullptr);
        InitializeServices::launched = false;
        FreshDataFolder::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world_.Frame(1.0f / 60);
    }
    engine::World world_;
    ScriptedServices* services_ = nullptr;
};

TEST_F(ServicesTest, LaunchRunsAlongsideTheGameAndEndsQuietlyOnAFailure) {
    world_.CreateObject("Services")->AddComponent<InitializeServices>();
    auto* net = world_.GetSystem<engine::net::NetSystem>();
    // Initialisation that never ends: frames go on, and the sequence just waits.
    auto t0 = std::chrono::steady_clock::now();
    // If the launch blocked on the unfinished task, these frames would not return or would overrun
    // the one-second limit.
    Frames(30);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 1.0);
    ASSERT_TRUE(services_->init);
    EXPECT_EQ(services_->signIns, 0);
    EXPECT_EQ(net->runningSequences(), 1u);

    services_->init->state = ServiceTask::State::Succeeded;
    services_->failSignIn = true;
    Frames(5);
    EXPECT_EQ(services_->signIns, 1);
    EXPECT_EQ(services_->fetches, 0);  // the sign-in failed: no fetch, no retry
    EXPECT_EQ(net->runningSequences(), 0u);

    // A second launch in the same run (the menu opened again) starts nothing.
    world_.CreateObject("Services")->AddComponent<InitializeServices>();
    Frames(5);
    // Still the one sign-in of the first launch: a launch that failed also counts as launched.
    EXPECT_EQ(services_->signIns, 1);
}

TEST_F(ServicesTest, SuccessfulLaunchSignsInAndFetchesWithEmptyAttributes) {
    world_.CreateObject("Services")->AddComponent<InitializeServices>();
    // The component must have run and stored its task in init before the next line uses it.
    Frames(2);
    services_->init->state = ServiceTask::State::Succeeded;
    Frames(5);
    EXPECT_EQ(services_->signIns, 1);
    EXPECT_EQ(services_->fetches, 1);
    EXPECT_TRUE(services_->emptyAttributes);
    // The scripted fetch never calls the handler, so this shows only that the launch registered
    // one.
    EXPECT_TRUE(services_->handler);
}

TEST_F(ServicesTest, LocalBackEndSignsInWithThePlayersIdentity) {
    LocalOnlineServices local;
    // The order matters: signing in before Initialize does not succeed, while the same call after
    // it does.
    EXPECT_FALSE(local.SignInAnonymously()->state == ServiceTask::State::Succeeded);
    EXPECT_TRUE(local.Initialize()->isDone());
    EXPECT_EQ(local.SignInAnonymously()->state, ServiceTask::State::Succeeded);
    EXPECT_EQ(local.playerId(), DO::Player().playerGuid);
    EXPECT_EQ(local.FetchConfig({}, {})->state, ServiceTask::State::Succeeded);
}

}  // namespace
