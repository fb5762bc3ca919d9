// The game server client: URLs, the failure rule and a frame that never waits.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"

#include <string>

#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "engine/platform/settings.h"
#include "online/api.h"

namespace {

using deadlanes::Api;

class ApiTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        Api::Reset();
        net_ = &world_.AddSystem<engine::net::NetSystem>();
    }
    void TearDown() override {
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    engine::World world_;
    engine::net::NetSystem* net_ = nullptr;
};

TEST_F(ApiTest, UrlIsTheEndpointFollowedByThePathWithNothingBetween) {
    engine::Settings::SetString("apiEndpoint", "http://game.test/game/zub/");
    auto r = Api::Get("/api.php?action=GetRanking&type=gold", nullptr);
    EXPECT_EQ(r->url(), "http://game.test/game/zub//api.php?action=GetRanking&type=gold");
    EXPECT_EQ(r->state(), Api::Request::State::NotStarted);
    EXPECT_EQ(net_->inFlight(), 0u);  // nothing is sent before the first step
}

}  // namespace
