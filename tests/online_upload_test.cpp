// The end-of-day log upload and its outbox: a log the server could not take waits in the data
// folder and is sent at the next start; the server keeps it once.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/net_faults.h"
#include "support/test_game_server.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "engine/platform/file_io.h"
#include "engine/platform/settings.h"
#include "online/api.h"
#include "online/day_log_upload.h"
#include "online/log_outbox.h"

namespace {

using namespace deadlanes;

class UploadOutboxTest : public deadlanes::testing::FreshDataFolder {
  protected:
    void SetUp() override {
        FreshDataFolder::SetUp();
        Restart();
    }
    void TearDown() override {
        world_.reset();
        LogOutbox::Reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // A new run of the game: only the data folder is left.
    void Restart() {
        world_.reset();
        LogOutbox::Reset();
        Api::Reset();
        world_ = std::make_unique<engine::World>();
        world_->AddSystem<engine::net::NetSystem>();
    }
    void Settle() {
        auto start = std::chrono::steady_clock::now();
        do {
            world_->Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (DayLogUpload::inFlight() > 0 &&
                 std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    }
    std::string CampaignJson(int day, long long income) {
        CampaignModel& c = DO::Campaign();
        c.day = day;
        c.totalIncome = static_cast<int>(income);
        c.playerName = "Ann";
        return c.ToJson();
    }
    std::unique_ptr<engine::World> world_;
};

TEST_F(UploadOutboxTest, LogTheServerCouldNotTakeIsSentAtTheNextStartAndCountedOnce) {
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    std::string json = CampaignJson(3, 700);
    DayLogUpload::Send(json);
    Settle();
    auto waiting = LogOutbox::Entries();
    ASSERT_EQ(waiting.size(), 1u);
    // The outbox holds the log enciphered with the save passphrase, not the record in clear.
    EXPECT_EQ(waiting[0].data.find("totalIncome"), std::string::npos);
    EXPECT_EQ(AES256().Decrypt(waiting[0].data, Config::encryptionKey()), json);

    Restart();
    deadlanes::testing::TestGameServer server;
    Api::endpoint = server.endpoint();
    DayLogUpload::SendPending();
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(server.store().LogCount(), 1);

    // The same day once more (a resend after a lost reply): taken, not counted again.
    DayLogUpload::Send(json);
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(server.store().LogCount(), 1);
    auto rows = server.store().Ranking(false, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].playerGuid, DO::Player().playerGuid);
    EXPECT_EQ(rows[0].totalIncome, 700);
}

TEST_F(UploadOutboxTest, EachUploadIsEncipheredAfreshAndARefusedLogIsNotKept) {
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    std::string json = CampaignJson(2, 100);
    DayLogUpload::Send(json);
    Settle();
    DayLogUpload::Send(json);
    Settle();
    auto entries = LogOutbox::Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].data, entries[1].data);  // a new salt each time
    EXPECT_EQ(AES256().Decrypt(entries[1].data, Config::encryptionKey()), json);

    // A server with another passphrase answers 400: sending again would never help.
    server::ServerConfig other;
    other.encryptionKey = "another passphrase";
    deadlanes::testing::TestGameServer server(other);
    Api::endpoint = server.endpoint();
    DayLogUpload::SendPending();
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(server.store().LogCount(), 0);
}

TEST_F(UploadOutboxTest, OutboxIsBoundedAndADamagedOneIsSetAside) {
    engine::Settings::SetInt("apiOutboxMax", 3);
    for (int i = 1; i <= 5; ++i) LogOutbox::Add("log" + std::to_string(i));
    LogOutbox::Reset();  // read back from the file
    auto entries = LogOutbox::Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].data, "log3");
    EXPECT_EQ(entries[2].data, "log5");

    ASSERT_TRUE(engine::WriteTextFileAtomic(LogOutbox::FilePath(), "{\"entries\": [1, 2"));
    LogOutbox::Reset();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(engine::ReadTextFile(LogOutbox::FilePath() + ".damaged").value_or(""),
              "{\"entries\": [1, 2");
    LogOutbox::Add("log6");
    LogOutbox::Reset();
    ASSERT_EQ(LogOutbox::Entries().size(), 1u);
    EXPECT_EQ(LogOutbox::Entries()[0].data, "log6");
}

}  // namespace
