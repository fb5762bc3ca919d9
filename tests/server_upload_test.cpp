// The game server's upload and board handlers: what is taken, what is refused, and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/platform/app_services.h"
#include "server/game_server.h"
#include "server/sqlite_store.h"

namespace {

using namespace deadlanes::server;
namespace UploadCode = deadlanes::UploadCode;
// Upload sends this type unless a test names another; the "no form" case sends text/plain and
// expects 415.
constexpr const char* kForm = "application/x-www-form-urlencoded";

// The default key is the one the server under test deciphers with. Passing any other key is how
// the tests make an upload with a wrong passphrase.
std::string Encrypt(const std::string& json,
                    const std::string& key = deadlanes::Config::kDefaultEncryptionKey) {
    return deadlanes::AES256().Encrypt(json, key);
}

// Day 1 with a total of 2345 is a log the server accepts as the start of a campaign: it is under
// the $6002 that the plausibility test expects as the most after day 1.
const std::string kCampaign =
    R"({"playerGuid":"p1","playerName":"Ann","goldUsed":0,"campaignGuid":"c1","dayFinish":true,)"
    R"("balance":1500,"dayIncome":2345,"totalIncome":2345,"day":1,"version":"0.1.0"})";

// A day of a campaign as the game writes it.
std::string Day(const std::string& player, const std::string& campaign, int day,
                long long totalIncome, long long dayIncome = 0, const std::string& name = "Ann") {
    // The arguments go into the JSON unescaped, so a guid or name with a quote or backslash would
    // break it. The two incomes are independent: a test that leaves dayIncome at 0 still gets its
    // log taken, since the tests do not expect it to match the total.
    return R"({"playerGuid":")" + player + R"(","playerName":")" + name +
           R"(","goldUsed":0,"campaignGuid":")" + campaign + R"(","day":)" + std::to_string(day) +
           R"(,"dayIncome":)" + std::to_string(dayIncome) + R"(,"totalIncome":)" +
           std::to_string(totalIncome) + "}";
}

// The form a game that holds (or, with "", asks for) a credential sends; nullopt: an older
// game's form, without one.
std::string Form(const std::string& json, std::optional<std::string> credential = "") {
    // The escaping matters because a form reads a bare "+" as a space, and "+" is a Base64
    // character: unescaped, some enciphered texts would arrive altered.
    std::string body = "data=" + engine::UrlEscape(Encrypt(json));
    // An empty credential still sends the field as "credential=", which asks the server for one;
    // nullopt leaves the field out altogether. The server answers the two differently, so they
    // must stay distinct.
    if (credential) body += "&credential=" + engine::UrlEscape(*credential);
    return body;
}

// Each test gets its own folder, database and server, so counts such as LogCount() start from zero
// and credentials given in one test are unknown in the next.
class UploadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "deadlanes-upload-XXXXXX").string();
        // mkdtemp replaces the trailing X's inside the buffer it is given, hence the mutable
        // string and data(). The path is copied to dir_ only afterwards, when it holds the real
        // folder name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        store_ = std::make_unique<SqliteStore>(dir_ + "/server.db");
        ServerConfig config;
        // Small enough for the "oversized" case to pass it cheaply: "data=" and 5000 letters make
        // 5005 bytes. The other forms must stay below 4096 or they would be refused for size
        // before the check they are meant to reach.
        config.maxRequestBytes = 4096;
        config.countryHeader = "X-Country";
        server_ = std::make_unique<GameServer>(config, *store_);
    }
    void TearDown() override {
        // The server was built on *store_, so it goes first; the store follows, so that its
        // database is no longer in use when the folder is deleted.
        server_.reset();
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Calls the handler directly, without the routing and header reading of Handle(). No client
    // address is passed, so tests of the address limit call AddLog or Handle themselves.
    Reply Upload(const std::string& body, const std::string& type = kForm,
                 const std::string& country = "") {
        return server_->AddLog(body, type, country);
    }
    std::string dir_;
    // Declared before server_ so that, even without TearDown, members are destroyed in the right
    // order: the server first, then the store under it.
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<GameServer> server_;
};

TEST_F(UploadTest, CampaignLogIsStoredOnceAndShownOnTheBoard) {
    Reply r = Upload(Form(kCampaign), kForm, "fr");
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(nlohmann::json::parse(r.body)["stored"], true);
    std::string credential = nlohmann::json::parse(r.body).value("credential", "");
    // The same log enciphered again gives different bytes, so the server can only recognise the
    // repeat by its deciphered content. The credential from the first reply is needed, as p1 now
    // has one.
    Reply again = Upload(Form(kCampaign, credential));  // resent, new salt
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(nlohmann::json::parse(again.body)["stored"], false);
    EXPECT_EQ(store_->LogCount(), 1);

    auto board = nlohmann::json::parse(server_->GetRanking("normal").body);
    ASSERT_EQ(board["data"].size(), 1u);
    // Comparing the whole object also catches an extra or missing field. The day is expected as
    // text and the income as a number, and the country sent as "fr" comes back in capitals.
    EXPECT_EQ(board["data"][0], nlohmann::json({{"playerGuid", "p1"},
                                                {"playerName", "Ann"},
                                                {"day", "1"},
                                                {"flag", "FR"},
                                                {"totalIncome", 2345}}));
    // The log has goldUsed 0 and is listed on the "normal" board, so the "gold" board must stay
    // empty.
    EXPECT_EQ(nlohmann::json::parse(server_->GetRanking("gold").body)["data"].size(), 0u);
}

TEST_F(UploadTest, CountryFallsBackToTheSettingUnlessTheProxyGivesAPlainCode) {
    // None of these is exactly two letters: they are empty, too short, too long, or hold a sign or
    // a digit.
    for (const char* header : {"", "F", "FRA", "<b", "1a"}) {
        SCOPED_TRACE(header);
        // A new database for each header, because the same campaign sent again to the old one
        // would count as a repeat and the board would keep showing the first upload's flag.
        store_ = std::make_unique<SqliteStore>(dir_ + "/" + std::to_string(std::rand()) + ".db");
        // The new server is built from the old one's settings before the assignment destroys the
        // old one, so the settings of SetUp carry over.
        server_ = std::make_unique<GameServer>(server_->config(), *store_);
        Upload(Form(kCampaign), kForm, header);
        auto board = nlohmann::json::parse(server_->GetRanking("").body);
        EXPECT_EQ(board["data"][0]["flag"], "US");
    }
}

TEST_F(UploadTest, AnythingButACampaignLogIsRefusedWithAReasonAndStoresNothing) {
    // The reason is only looked for within the error text, so the wording around it may change;
    // the status and the code must match exactly.
    struct Case {
        const char* what;
        std::string body;
        std::string type;
        int status;
        const char* reason;
        const char* code;  // what the game acts on: only a final code drops the log
    };
    // A well-formed object enciphered with the right key but without a campaignGuid, so it gets
    // past deciphering and parsing and fails on the missing field.
    const std::string player =
        R"({"initialized":true,"playerGuid":"p1","playerName":"Ann","gold":3,"reachedDay":4})";
    // Each row is meant to fail at one check, so the rest of its form is kept valid. The name of
    // 300 letters, for example, is too long as a name but its form is still well under 4096 bytes,
    // so it gets 400 and not 413.
    Case cases[] = {
        {"no form", engine::UrlEscape(Encrypt(kCampaign)), "text/plain", 415, "form",
         UploadCode::kNotAForm},
        {"no data field", "other=1", kForm, 400, "\"data\"", UploadCode::kNoData},
        {"broken encoding", "data=%zz", kForm, 400, "\"data\"", UploadCode::kNoData},
        {"empty data", "data=", kForm, 400, "empty", UploadCode::kNoData},
        {"not Base64", "data=%3C%3E%3C%3E", kForm, 400, "deciphered", UploadCode::kWrongKey},
        {"wrong passphrase", "data=" + engine::UrlEscape(Encrypt(kCampaign, "other")), kForm, 400,
         "deciphered", UploadCode::kWrongKey},
        {"unsalted Base64", "data=aGVsbG8gd29ybGQ%3D", kForm, 400, "not an enciphered",
         UploadCode::kNotALog},
        // Text that deciphers to noise is what a wrong passphrase gives now and then.
        {"not JSON", "data=" + engine::UrlEscape(Encrypt("day 7, 1234567")), kForm, 400,
         "passphrase", UploadCode::kWrongKey},
        {"a list", "data=" + engine::UrlEscape(Encrypt("[1,2]")), kForm, 400, "not a JSON object",
         UploadCode::kNotALog},
        {"the player record", "data=" + engine::UrlEscape(Encrypt(player)), kForm, 400,
         "campaignGuid", UploadCode::kNotALog},
        {"day as text",
         "data=" + engine::UrlEscape(Encrypt(R"({"campaignGuid":"c","playerGuid":"p",)"
                                             R"("day":"7","totalIncome":1})")),
         kForm, 400, "\"day\"", UploadCode::kNotALog},
        {"negative income",
         "data=" + engine::UrlEscape(Encrypt(R"({"campaignGuid":"c","playerGuid":"p",)"
                                             R"("day":7,"totalIncome":-5})")),
         kForm, 400, "\"totalIncome\"", UploadCode::kNotALog},
        {"huge name",
         "data=" + engine::UrlEscape(Encrypt(R"({"campaignGuid":"c","playerGuid":"p","day":1,)"
                                             R"("totalIncome":1,"playerName":")" +
                                             std::string(300, 'n') + "\"}")),
         kForm, 400, "\"playerName\"", UploadCode::kNotALog},
        {"oversized", "data=" + std::string(5000, 'A'), kForm, 413, "too large",
         UploadCode::kTooLarge},
        {"markup for a guid",
         "data=" + engine::UrlEscape(Encrypt(R"({"campaignGuid":"c","playerGuid":"<b>p</b>",)"
                                             R"("day":1,"totalIncome":1})")),
         kForm, 400, "\"playerGuid\" is not an identifier", UploadCode::kNotALog},
        {"a control in a guid",
         "data=" + engine::UrlEscape(Encrypt(R"({"campaignGuid":"c\u001b[2J","playerGuid":"p",)"
                                             R"("day":1,"totalIncome":1})")),
         kForm, 400, "\"campaignGuid\" is not an identifier", UploadCode::kNotALog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = Upload(c.body, c.type);
        EXPECT_EQ(r.status, c.status);
        auto j = nlohmann::json::parse(r.body);
        EXPECT_EQ(j["ok"], false);
        EXPECT_NE(j["error"].get<std::string>().find(c.reason), std::string::npos) << r.body;
        EXPECT_EQ(j["code"], c.code);
    }
    // Counted once after all the cases, so a failure here does not tell which of them stored
    // something.
    EXPECT_EQ(store_->LogCount(), 0);
}

TEST_F(UploadTest, WhatCannotBeDecipheredGetsOneAnswerWhicheverCheckFailed) {
    // A wrong passphrase fails the padding check, or now and then deciphers to noise; text that
    // deciphers but is not JSON is the same to the sender.
    std::set<std::string> bodies;
    // Whether any of these forty deciphers to noise is left to chance, so the insert after the
    // loop forces that branch with the right key and text that is not JSON.
    for (int i = 0; i < 40; ++i)
        bodies.insert(
            Upload("data=" + engine::UrlEscape(Encrypt(kCampaign, "other" + std::to_string(i))))
                .body);
    bodies.insert(Upload("data=" + engine::UrlEscape(Encrypt("day 7, 1234567"))).body);
    // The third way to fail: a value that is not Base64 at all.
    bodies.insert(Upload("data=%3C%3E%3C%3E").body);
    // The set keeps distinct bodies only, so a size of 1 means that every reply was the same byte
    // for byte. If not, the first and last printed are two that differ.
    EXPECT_EQ(bodies.size(), 1u) << *bodies.begin() << " / " << *bodies.rbegin();
}

TEST_F(UploadTest, ACredentialIsGivenAtTheFirstUploadAndAnUploadForThePlayerNeedsIt) {
    auto answer = [](const Reply& r) { return nlohmann::json::parse(r.body); };
    Reply first = Upload(Form(Day("p1", "c1", 1, 2000)));
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(answer(first)["ranked"], true);
    std::string credential = answer(first).value("credential", "");
    // The made-up credential in the cases below has this length too, so it is refused for its
    // value and not for its form.
    ASSERT_EQ(credential.size(), 64u);
    // The store keeps its digest only.
    EXPECT_EQ(store_->CredentialOf("p1"), GameServer::CredentialDigest(credential));
    EXPECT_EQ(store_->CredentialOf("p1").find(credential), std::string::npos);

    // The rows run in order on one store, and the checks after the loop depend on their sum: three
    // are refused and two are taken.
    struct Case {
        const char* what;
        std::string form;
        int status;
        const char* code;  // nullptr: taken
        bool ranked;
    } cases[] = {
        {"another install asking for a credential of its own for the player",
         Form(Day("p1", "c9", 1, 100, 0, "Mallory")), 403, UploadCode::kWrongCredential, false},
        {"a credential of the right form but not the player's",
         Form(Day("p1", "c9", 1, 100, 0, "Mallory"), std::string(64, 'a')), 403,
         UploadCode::kWrongCredential, false},
        {"a player the server gave no credential, with a made-up one",
         Form(Day("p2", "c8", 1, 100, 0, "Bob"), credential), 403, UploadCode::kWrongCredential,
         false},
        {"an older game's plain upload under the player's guid",
         Form(Day("p1", "c7", 1, 2900, 0, "Mallory"), std::nullopt), 200, nullptr, false},
        {"the player's next day with their credential", Form(Day("p1", "c1", 2, 5000), credential),
         200, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = Upload(c.form);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.code) {
            EXPECT_EQ(answer(r)["code"], c.code);
            // A final code makes the game drop the log, which fits here: sending the same form
            // again would fail the same way.
            EXPECT_TRUE(UploadCode::IsFinal(c.code));
        } else {
            EXPECT_EQ(answer(r)["stored"], true);
            EXPECT_EQ(answer(r)["ranked"], c.ranked);
            // A credential is handed out only when it is first given. Neither the older form nor
            // one that already carries the credential gets it in the reply.
            EXPECT_FALSE(answer(r).contains("credential"));
        }
    }
    // The board: the player's own name and best day; the plain upload is kept but not ranked.
    auto board = nlohmann::json::parse(server_->GetRanking("").body)["data"];
    // One row only: p2 was refused, and the plain upload for c7 is left out. Had c7 been ranked,
    // p1 might have appeared under the name Mallory.
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["playerName"], "Ann");
    EXPECT_EQ(board[0]["totalIncome"], 5000);
    // Day 1 of c1, the plain c7 upload and day 2 of c1; the three refused forms left nothing.
    EXPECT_EQ(store_->LogCount(), 3);
    EXPECT_EQ(store_->LastDayOf("c7").day, 1);
}

TEST_F(UploadTest, ADayTheGameCouldNotHavePlayedIsRefusedWithItsReason) {
    // The starting point for the cases on c1: day 1 with a total of $2500. They are judged against
    // this day, and p1's need this credential to get as far as the income checks.
    std::string credential =
        nlohmann::json::parse(Upload(Form(Day("p1", "c1", 1, 2500, 2500))).body)["credential"];
    // The figures sit on the edge of each limit. Day 2 may book $3002, so 3003 is refused. The
    // total may grow by $9006, so 2500 + 9007 = 11507 is refused while 11506 is taken at the end;
    // that growth case books only 3000, so the day's income cannot be what fails it. Days out of
    // order get 409, impossible sums 422.
    struct Case {
        const char* what;
        std::string form;
        int status;
        const char* code;
        const char* reason;
    } cases[] = {
        {"the forged upload: day 1,000,000 with an income of 10^12",
         Form(Day("p9", "c9", 1000000, 1000000000000LL), std::nullopt), 409,
         UploadCode::kOutOfOrder, "day 1000000 is the first day of this campaign"},
        {"the same asking for a credential", Form(Day("p9", "c9", 1000000, 1000000000000LL)), 409,
         UploadCode::kOutOfOrder, "day 1000000 is the first day"},
        {"a first day of 10^12", Form(Day("p9", "c9", 1, 1000000000000LL)), 422,
         UploadCode::kImplausible, "over the most a campaign has after day 1 ($6002)"},
        {"a day's income over the cap", Form(Day("p1", "c1", 2, 5000, 3003), credential), 422,
         UploadCode::kImplausible, "the day's income $3003 is over the most day 2 can book"},
        {"a total that falls", Form(Day("p1", "c1", 2, 2000, 100), credential), 422,
         UploadCode::kImplausible, "fell from $2500 on day 1 to $2000"},
        {"a total that grows more than a day gives",
         Form(Day("p1", "c1", 2, 2500 + 9007, 3000), credential), 422, UploadCode::kImplausible,
         "grew by $9007"},
        {"a day skipped", Form(Day("p1", "c1", 3, 5000), credential), 409, UploadCode::kOutOfOrder,
         "day 3 does not follow day 1"},
        {"another player's campaign", Form(Day("p2", "c1", 2, 5000)), 403,
         UploadCode::kNotYourCampaign, "belongs to another player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = Upload(c.form);
        EXPECT_EQ(r.status, c.status) << r.body;
        auto j = nlohmann::json::parse(r.body);
        EXPECT_EQ(j["code"], c.code);
        EXPECT_NE(j["error"].get<std::string>().find(c.reason), std::string::npos) << r.body;
    }
    // An order that is out now comes right once the days between arrive: sent again, not lost.
    EXPECT_FALSE(UploadCode::IsFinal(UploadCode::kOutOfOrder));
    // Only the starting day is stored. This also keeps the last upload valid, as day 2 must still
    // follow day 1.
    EXPECT_EQ(store_->LogCount(), 1);
    // One of the p9 forms asked for a credential. A refused upload must not create one, or a
    // forged log could claim a player's guid.
    EXPECT_EQ(store_->CredentialOf("p9"), "");
    // The most a day can give is taken.
    Reply most = Upload(Form(Day("p1", "c1", 2, 2500 + 9006, 3002), credential));
    EXPECT_EQ(most.status, 200) << most.body;
}

TEST_F(UploadTest, UploadsPerPlayerAndPerAddressAreLimited) {
    ServerConfig config = server_->config();
    // The player limit is below the address limit so that each can be reached separately: p1 runs
    // into 3 while the address still has room for p2.
    config.playerUploadBurst = 3;
    config.addressUploadBurst = 5;
    server_ = std::make_unique<GameServer>(config, *store_);
    // Each player has a campaign of their own, whose days rise in order by $100, so the limits are
    // the only reason for a refusal. Without a credential field no credential is given, so later
    // posts do not need one.
    auto post = [&](const std::string& player, int day) {
        return server_->AddLog(Form(Day(player, "c-" + player, day, 100 * day), std::nullopt),
                               kForm, "", "10.0.0.1");
    };
    EXPECT_EQ(post("p1", 1).status, 200);
    EXPECT_EQ(post("p1", 2).status, 200);
    EXPECT_EQ(post("p1", 3).status, 200);
    Reply player = post("p1", 4);
    EXPECT_EQ(player.status, 429);
    EXPECT_NE(player.body.find("this player sent more uploads"), std::string::npos);
    EXPECT_EQ(post("p2", 1).status, 200);  // the address's fifth
    // The sixth from this address. The count includes p1's refused fourth upload: if refusals were
    // free, this would be the fifth and would be taken.
    Reply address = post("p2", 2);
    EXPECT_EQ(address.status, 429);
    EXPECT_NE(address.body.find("this address sent more uploads"), std::string::npos);
    // The limit passes with time, so the game must keep the log and send it again.
    EXPECT_FALSE(UploadCode::IsFinal(UploadCode::kTooMany));
    // Another address is not held up by that one.
    EXPECT_EQ(
        server_->AddLog(Form(Day("p3", "c3", 1, 100), std::nullopt), kForm, "", "10.0.0.2").status,
        200);
}

TEST_F(UploadTest, BehindATrustedProxyUploadsAreCountedByTheAddressItForwards) {
    ServerConfig config = server_->config();
    // With a burst of 1 the second upload counted to an address is refused, so each 429 below
    // shows which address the server used.
    config.addressUploadBurst = 1;
    config.trustedProxies = {"10.0.0.9"};
    server_ = std::make_unique<GameServer>(config, *store_);
    int n = 0;
    // Goes through Handle() and not AddLog, because the choice between the connection's address
    // and the forwarded one needs the whole request.
    auto post = [&](const std::string& from, const std::string& forwarded) {
        HttpRequest r;
        r.method = "POST";
        r.path = "/game/zub//api.php";
        r.query = {{"action", "AddLog"}};
        r.headers = {{"content-type", kForm}, {"x-forwarded-for", forwarded}};
        r.clientAddress = from;
        // A new player and campaign for each request keeps the player limit and the order of days
        // out of the result.
        ++n;
        r.body = Form(Day("p" + std::to_string(n), "c" + std::to_string(n), 1, 100), std::nullopt);
        return server_->Handle(r).status;
    };
    EXPECT_EQ(post("10.0.0.9", "1.1.1.1"), 200);
    EXPECT_EQ(post("10.0.0.9", "7.7.7.7, 2.2.2.2"), 200);  // the proxy's own entry is the last
    EXPECT_EQ(post("10.0.0.9", "2.2.2.2"), 429);
    // Anyone else's header is not believed: they are counted by their own address.
    EXPECT_EQ(post("3.3.3.3", "4.4.4.4"), 200);
    // The forwarded address is new but the sender is the same, so the sender's single upload is
    // already spent.
    EXPECT_EQ(post("3.3.3.3", "5.5.5.5"), 429);
}

TEST(NormalName, TheBoardShowsPlainPrintableNamesOfBoundedLength) {
    struct Case {
        const char* what;
        // Both are UTF-8 bytes. Some literals are split in two because a hex escape takes in every
        // hex digit after it: "\x9B" followed directly by B would be read as one number. The NUL
        // case gives its length, as the string would otherwise end at the NUL.
        std::string raw, shown;
    } cases[] = {
        {"plain", "Ann", "Ann"},
        {"accents and other scripts", "Zo\xC3\xAB \xE5\xA4\xAA\xE9\x83\x8E \xF0\x9F\xA7\x9F",
         "Zo\xC3\xAB \xE5\xA4\xAA\xE9\x83\x8E \xF0\x9F\xA7\x9F"},
        {"NUL", std::string("An\0n", 4), "Ann"},
        {"terminal escape", "\x1B[31mRed\x1B[0m", "[31mRed[0m"},
        {"newlines and tabs", "  Two\n\tlines \r\n", "Two lines"},
        {"direction override", "\xE2\x80\xAEnnA", "nnA"},
        {"isolates and marks",
         "\xE2\x81\xA6"
         "A\xE2\x81\xA9\xE2\x80\x8F",
         "A"},
        {"C1 control",
         "A\xC2\x9B"
         "B",
         "AB"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "Ann",
         "Ann"},
        {"a stray byte",
         "A\xFF"
         "B",
         "A\xEF\xBF\xBD"
         "B"},
        {"an overlong slash",
         "A\xC0\xAF"
         "B",
         "A\xEF\xBF\xBD\xEF\xBF\xBD"
         "B"},
        {"a surrogate", "A\xED\xA0\x80", "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut mid-sequence", "A\xE5\xA4", "A\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"too long", std::string(70, 'x'), std::string(64, 'x')},
        {"too long in three-byte letters",
         [] {
             // 70 letters of three bytes make 210 bytes.
             std::string s;
             for (int i = 0; i < 70; ++i) s += "\xE5\xA4\xAA";
             return s;
         }(),
         [] {
             // 64 letters are kept, which is 192 bytes: the limit counts characters, not bytes,
             // and never cuts one in half.
             std::string s;
             for (int i = 0; i < 64; ++i) s += "\xE5\xA4\xAA";
             return s;
         }()},
        {"only controls", "\x01\x02\x7F", ""},
    };
    // Bytes that are not valid UTF-8 are expected to become one replacement character each, so a
    // three-byte surrogate gives three. Controls are dropped, but the printable rest of an escape
    // sequence stays, as in "[31mRed[0m".
    for (const Case& c : cases) EXPECT_EQ(GameServer::NormalName(c.raw), c.shown) << c.what;
}

// An absent field and a broken escape both give nullopt, which is why the upload test expects the
// same refusal for "data=%zz" as for no data at all. A field without "=" counts as present and
// empty. Escapes are decoded after the split, so %26 becomes an "&" in the value and does not end
// it.
TEST_F(UploadTest, FormValueReadsTheFieldAmongOthers) {
    struct Case {
        const char* body;
        std::optional<std::string> value;
    } cases[] = {
        {"data=a+b%26c", "a b&c"}, {"x=1&data=%2B%3D&y=2", "+="}, {"data", ""},
        {"dat=1", std::nullopt},   {"data=%4", std::nullopt},     {"", std::nullopt},
    };
    // The name must match in full: "dat" is not taken for "data".
    for (const Case& c : cases) EXPECT_EQ(GameServer::FormValue(c.body, "data"), c.value) << c.body;
}

}  // namespace
