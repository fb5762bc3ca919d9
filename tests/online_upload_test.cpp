// The end-of-day log upload and its outbox: a log the server could not take waits in the data
// folder and is sent at the next start; the server keeps it once. Only the game server's answer
// delivers a log, only its final refusal moves one to "rejected/", and nothing is ever deleted.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"
#include "support/net_faults.h"
#include "support/stand_in_servers.h"
#include "support/test_game_server.h"

#include <dlfcn.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "engine/core/world.h"
#include "engine/net/net_system.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/settings.h"
#include "online/api.h"
#include "online/day_log_upload.h"
#include "online/log_outbox.h"
#include "online/online_credential.h"
#include "online/upload_reply.h"

#include <nlohmann/json.hpp>

// A DNS server that takes the query and never answers, for one name: the lookup of
// "never-answers.test" hangs for seconds (as the system resolver does before it gives up), every
// other name resolves as usual. Name lookups of the game run on libcurl's resolver thread, which
// calls this.
extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** res) {
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::string(node) == "never-answers.test") {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        return EAI_AGAIN;
    }
    return real(node, service, hints, res);
}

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
        DayLogUpload::Reset();
        Api::Reset();
        FreshDataFolder::TearDown();
    }
    // A new run of the game: only the data folder is left.
    void Restart() {
        world_.reset();
        LogOutbox::Reset();
        DayLogUpload::Reset();
        Api::Reset();
        world_ = std::make_unique<engine::World>();
        net_ = &world_->AddSystem<engine::net::NetSystem>();
    }
    void Settle() {
        auto start = std::chrono::steady_clock::now();
        do {
            world_->Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while ((DayLogUpload::inFlight() > 0 || DayLogUpload::queued() > 0) &&
                 std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    }
    std::string CampaignJson(int day, long long income) {
        CampaignModel& c = DO::Campaign();
        c.day = day;
        c.totalIncome = static_cast<int>(income);
        c.playerName = "Ann";
        return c.ToJson();
    }
    // The log of a campaign day, enciphered as the game posts it.
    static std::string DayLog(const std::string& campaign, int day) {
        return AES256().Encrypt("{\"campaignGuid\":\"" + campaign +
                                    "\",\"playerGuid\":\"p\","
                                    "\"playerName\":\"Ann\",\"day\":" +
                                    std::to_string(day) +
                                    ",\"totalIncome\":100,\"dayFinish\":true}",
                                Config::encryptionKey());
    }
    // The logs moved to "rejected/", oldest first.
    std::vector<LogOutbox::Entry> Rejected() {
        std::vector<std::string> files;
        std::error_code ec;
        for (auto& f : std::filesystem::directory_iterator(LogOutbox::RejectedFolder(), ec))
            files.push_back(f.path().string());
        std::sort(files.begin(), files.end());
        std::vector<LogOutbox::Entry> all;
        for (auto& f : files) {
            auto j = nlohmann::json::parse(engine::ReadTextFile(f).value_or("{}"));
            EXPECT_TRUE(j["reason"].is_string()) << f;
            for (auto& e : j["entries"]) all.push_back({e["id"], e["data"], "", 0});
        }
        std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.id < b.id; });
        return all;
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::unique_ptr<engine::World> world_;
    engine::net::NetSystem* net_ = nullptr;
};

TEST_F(UploadOutboxTest, LogTheServerCouldNotTakeIsSentAtTheNextStartAndCountedOnce) {
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    std::string json = CampaignJson(1, 700);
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

TEST_F(UploadOutboxTest, ADayWhoseEarlierDaysCannotComeIsSetAsideAndHoldsUpNoOther) {
    deadlanes::testing::TestGameServer server;
    Api::endpoint = server.endpoint();
    // Day 3 of a campaign whose first days never reached this server (nor wait to), behind it
    // day 5 of another campaign whose first three days the server has and whose day 4 comes
    // after it, then a new campaign's day 1.
    for (int day = 1; day <= 3; ++day)
        server.Seed(AES256().Decrypt(DayLog("later", day), Config::encryptionKey()));
    LogOutbox::Add(DayLog("gap", 3), "gap", 3);
    LogOutbox::Add(DayLog("later", 5), "later", 5);
    LogOutbox::Add(DayLog("later", 4), "later", 4);
    LogOutbox::Add(DayLog("fresh", 1), "fresh", 1);
    engine::LogCapture log;
    DayLogUpload::SendPending();
    Settle();
    // The gap's day is moved aside with its reason; day 5 waits for day 4, which is sent in
    // this round (the round goes on: the order is the server's to tell), then the others.
    auto rejected = Rejected();
    ASSERT_EQ(rejected.size(), 1u) << log.Text();
    EXPECT_EQ(rejected[0].data.size(), DayLog("gap", 3).size());
    EXPECT_NE(log.Text().find("day 3 is the first day of this campaign"), std::string::npos)
        << log.Text();
    DayLogUpload::SendPending();
    Settle();
    EXPECT_EQ(server.store().LastDayOf("fresh").day, 1);
    EXPECT_EQ(server.store().LastDayOf("later").day, 5);
    EXPECT_TRUE(LogOutbox::Entries().empty());
}

TEST_F(UploadOutboxTest, TheFirstUploadBringsTheCredentialTheNextOnesNeed) {
    deadlanes::testing::TestGameServer server;
    Api::endpoint = server.endpoint();
    const std::string me = DO::Player().playerGuid;
    DayLogUpload::Send(CampaignJson(1, 700));
    Settle();
    std::string credential = OnlineCredential::For(server.endpoint(), me);
    EXPECT_EQ(credential.size(), 64u);
    // Kept for the owner only, never in the outbox nor the log, and only its digest on the server.
    auto perms = std::filesystem::status(OnlineCredential::FilePath()).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(server.store().CredentialOf(me), server::GameServer::CredentialDigest(credential));
    DayLogUpload::Send(CampaignJson(2, 1500));
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(server.store().LogCount(), 2);
    EXPECT_EQ(OnlineCredential::For(server.endpoint(), me), credential);
    // Another server knows nothing of it: the game asks that one for a credential of its own.
    EXPECT_EQ(OnlineCredential::For("http://elsewhere/game/zub/", me), "");

    // An install that lost the credential (or one that copies the player's guid) cannot post
    // for the player: the server refuses for good, and the log is kept aside, not lost.
    std::filesystem::remove(OnlineCredential::FilePath());
    Restart();
    Api::endpoint = server.endpoint();
    engine::LogCapture log;
    DayLogUpload::Send(CampaignJson(3, 2500));
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(Rejected().size(), 1u);
    EXPECT_NE(log.Text().find(UploadCode::kWrongCredential), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find(credential), std::string::npos);
    EXPECT_EQ(server.store().LogCount(), 2);
}

TEST_F(UploadOutboxTest, EachUploadIsEncipheredAfreshAndAWrongKeyKeepsTheLogsUntilItIsFixed) {
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    std::string day2 = CampaignJson(1, 100);
    DayLogUpload::Send(day2);
    Settle();
    DayLogUpload::Send(day2);
    Settle();
    DayLogUpload::Send(CampaignJson(2, 200));
    Settle();
    auto entries = LogOutbox::Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].data, entries[1].data);  // a new salt each time
    EXPECT_EQ(AES256().Decrypt(entries[1].data, Config::encryptionKey()), day2);

    // A server with another passphrase cannot read them: they stay, with its reason said once.
    server::ServerConfig other;
    other.encryptionKey = "another passphrase";
    {
        deadlanes::testing::TestGameServer wrong(other);
        Api::endpoint = wrong.endpoint();
        engine::LogCapture log;
        for (int start = 0; start < 2; ++start) {
            DayLogUpload::SendPending();
            Settle();
        }
        EXPECT_EQ(LogOutbox::Entries().size(), 3u);
        EXPECT_TRUE(Rejected().empty());
        EXPECT_EQ(wrong.store().LogCount(), 0);
        EXPECT_EQ(Count(log.Text(), "cannot be deciphered with this server's passphrase"), 1)
            << log.Text();
    }
    // The key fixed: every day arrives, once.
    Restart();
    deadlanes::testing::TestGameServer right;
    Api::endpoint = right.endpoint();
    DayLogUpload::SendPending();
    Settle();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(right.store().LogCount(), 2);
}

TEST_F(UploadOutboxTest, OnlyTheGameServersAnswerDeliversAndOnlyItsFinalRefusalRejects) {
    deadlanes::testing::TestGameServer game;
    deadlanes::testing::StandInServers others;
    enum Expect { Delivered, Kept, MovedAside };
    struct Case {
        const char* what;
        std::string endpoint;
        std::string log;
        Expect expect;
        const char* line;  // in the one line logged
    } cases[] = {
        {"the game server's acknowledgement", game.endpoint(), DayLog("c1", 1), Delivered, ""},
        {"the game server's answer to a day it has", game.endpoint(), DayLog("c1", 1), Delivered,
         ""},
        {"another server's 200 that is not a page", others.endpoint("/plain"), DayLog("c2", 1),
         Delivered, ""},
        {"a sign-in portal's page", others.endpoint("/portal"), DayLog("c3", 1), Kept, "web page"},
        {"a page sent without its type", others.endpoint("/bare"), DayLog("c3", 1), Kept,
         "web page"},
        {"a redirect to another host", others.endpoint("/moved"), DayLog("c3", 1), Kept,
         "redirected to localhost"},
        {"a 404 of a web server", others.endpoint("/nowhere"), DayLog("c3", 1), Kept, "HTTP 404"},
        {"a 400 of a proxy", others.endpoint("/proxy400"), DayLog("c3", 1), Kept, "HTTP 400"},
        {"the game server at a wrong path", game.base() + "/wrong/game/zub/", DayLog("c3", 1), Kept,
         "unknown-action"},
        {"the game server: not a campaign log", game.endpoint(),
         AES256().Encrypt("{\"day\":3}", Config::encryptionKey()), MovedAside, "campaignGuid"},
        {"the game server: not JSON", game.endpoint(),
         AES256().Encrypt("day 3", Config::encryptionKey()), Kept, "passphrase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        std::filesystem::remove_all(LogOutbox::RejectedFolder());
        engine::DeleteFile(LogOutbox::FilePath());
        LogOutbox::Reset();
        LogOutbox::Add(c.log);
        Api::endpoint = c.endpoint;
        engine::LogCapture log;
        DayLogUpload::SendPending();
        Settle();
        auto waiting = LogOutbox::Entries();
        auto rejected = Rejected();
        EXPECT_EQ(waiting.size(), c.expect == Kept ? 1u : 0u);
        ASSERT_EQ(rejected.size(), c.expect == MovedAside ? 1u : 0u);
        if (c.expect == MovedAside) EXPECT_EQ(rejected[0].data, c.log);  // as it was, to resend
        if (c.expect == Delivered) {
            EXPECT_EQ(log.Text(), "");
        } else {
            EXPECT_EQ(Count(log.Text(), "day log not"), 1) << log.Text();
            EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        }
    }
    EXPECT_EQ(game.store().LogCount(), 1);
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

TEST_F(UploadOutboxTest, AFullOutboxWarnsOnceKeepsTheOldestAsideAndSendsAFewAtATime) {
    nlohmann::json handMade{{"entries", nlohmann::json::array()}};
    for (int i = 1; i <= 5000; ++i)
        handMade["entries"].push_back({{"id", i}, {"data", "log" + std::to_string(i)}});
    std::ofstream(LogOutbox::FilePath()) << handMade.dump();
    deadlanes::testing::LoopbackSocket silent(true);
    Api::endpoint = silent.base() + "/game/zub/";
    engine::LogCapture log;
    DayLogUpload::SendPending();
    for (int i = 0; i < 5; ++i) world_->Frame(1.0f / 60);
    EXPECT_EQ(net_->inFlight(), DayLogUpload::maxInFlight);
    EXPECT_EQ(Count(log.Text(), "outbox: full"), 1) << log.Text().substr(0, 2000);
    DayLogUpload::Send(CampaignJson(4, 100));  // one more drops one more, without a new line
    EXPECT_EQ(Count(log.Text(), "outbox: full"), 1);
    auto waiting = LogOutbox::Entries();
    ASSERT_EQ(waiting.size(), LogOutbox::maxEntries());
    EXPECT_EQ(waiting.front().data, "log4972");
    auto aside = Rejected();
    ASSERT_EQ(aside.size(), 4971u);
    EXPECT_EQ(aside.front().data, "log1");
    EXPECT_EQ(aside.back().data, "log4971");
}

TEST_F(UploadOutboxTest, AnOutboxThatCannotBeWrittenSaysSoOnceAndTheNextStartSendsTheDay) {
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    std::filesystem::create_directory(LogOutbox::FilePath());  // no file can go there
    CampaignModel& c = DO::Campaign();
    c.dayFinish = true;
    std::string json = CampaignJson(1, 900);
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", json));
    {
        engine::LogCapture log;
        DayLogUpload::Send(json);
        Settle();
        EXPECT_EQ(Count(log.Text(), "could not be kept"), 1) << log.Text();
        EXPECT_NE(log.Text().find("could not be kept in " + LogOutbox::FilePath()),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(DayLogUpload::unkeptLogs(), 1);
    }
    // The game ends before the server is back; the next start finds the day in the save.
    std::filesystem::remove(LogOutbox::FilePath());
    Restart();
    deadlanes::testing::TestGameServer server;
    Api::endpoint = server.endpoint();
    DayLogUpload::SendPendingAtStart();
    Settle();
    EXPECT_EQ(server.store().LogCount(), 1);
    EXPECT_TRUE(LogOutbox::Entries().empty());
    // Known as delivered from then on: a later start sends nothing.
    Restart();
    DayLogUpload::SendPendingAtStart();
    EXPECT_TRUE(LogOutbox::Entries().empty());
    EXPECT_EQ(DayLogUpload::inFlight(), 0u);
    // Nor is the day added twice when its log waits in an outbox written before logs were
    // noted with their campaign and day.
    nlohmann::json old{{"entries", {{{"id", 1}, {"data", SaveLoad::Encrypt(json)}}}}};
    ASSERT_TRUE(engine::WriteTextFileAtomic(LogOutbox::FilePath(), old.dump()));
    Restart();
    Api::endpoint =
        "http://127.0.0.1:" + std::to_string(deadlanes::testing::RefusedPort()) + "/game/zub/";
    DayLogUpload::SendPendingAtStart();
    Settle();
    EXPECT_EQ(LogOutbox::Entries().size(), 1u);
}

TEST_F(UploadOutboxTest, QuittingWhileTheServersNameIsLookedUpIsAtOnceAndKeepsTheLog) {
    Api::endpoint = "http://never-answers.test/game/zub/";
    DayLogUpload::Send(CampaignJson(2, 100));
    for (int i = 0; i < 10; ++i) {
        world_->Frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(DayLogUpload::inFlight(), 1u);
    auto t0 = std::chrono::steady_clock::now();
    world_.reset();  // the network system goes with its world, as when the game quits
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 0.25);
    LogOutbox::Reset();
    EXPECT_EQ(LogOutbox::Entries().size(), 1u);
}

}  // namespace
