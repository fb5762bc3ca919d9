// The three records: their JSON form, their defaults, and DO's lazy loading.
#include <gtest/gtest.h>

#include "support/fresh_data_folder.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/data_error.h"
#include "data/do.h"
#include "data/guid.h"
#include "data/record_check.h"
#include "data/record_file.h"
#include "data/save_load.h"
#include "engine/crypto/crypto.h"
#include "engine/platform/app_services.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"

namespace fs = std::filesystem;
using namespace deadlanes;

namespace {

// Keys of a JSON object in the order they are written.
std::vector<std::string> Keys(const std::string& json) {
    // Parses with ordered_json because it keeps members in the order of the text. The plain json
    // type sorts its keys by name, and a check of declaration order built on it would prove
    // nothing.
    std::vector<std::string> keys;
    auto object = nlohmann::ordered_json::parse(json);
    for (const auto& [k, v] : object.items()) keys.push_back(k);
    return keys;
}

// regex_match has to cover the whole string, so extra text around a GUID fails, and so do
// upper-case digits. The pattern is static, which means it is compiled once and not on each call.
bool IsGuid(const std::string& s) {
    static const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_match(s, form);
}

// Both suites below are aliases of this one class, so they share its folder handling and differ
// just in the name they are reported under.
class DataFixture : public deadlanes::testing::FreshDataFolder {
  protected:
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        // A directory_iterator gives entries in no set order. Sorting lets tests compare the whole
        // list or use fixed positions: "Player.data" comes before "Player.data.damaged-..."
        // because a prefix sorts before the longer name, so index 0 is the live file and index 1
        // the copy kept aside.
        std::sort(names.begin(), names.end());
        return names;
    }
};

using DataModelTest = DataFixture;
using DataStoreTest = DataFixture;

TEST(DataGuidTest, IsRandomLowerCaseHexIn8_4_4_4_12) {
    std::string a = NewGuid(), b = NewGuid();
    EXPECT_TRUE(IsGuid(a)) << a;
    EXPECT_TRUE(IsGuid(b)) << b;
    EXPECT_NE(a, b);
    // Index 14 is the first digit of the third group: 8 digits, a dash, 4 digits and a dash come
    // before it.
    EXPECT_EQ(a[14], '4');  // version 4
}

TEST_F(DataModelTest, MembersAreWrittenInDeclarationOrder) {
    // A playground record carries no generated id, so its full text can be compared, number forms
    // included: 2.0 for a float member, 3 for an integer one. The player and campaign records hold
    // a new GUID in each instance, so for them just the key order is compared.
    EXPECT_EQ(
        PlaygroundModel().ToJson(),
        R"({"playerSpeed":2.0,"playerStrength":2.0,"playerKickTotal":1,"unlimitedAmmo":false,"stageItems":[],)"
        R"("primaryWeapon":"MAC11","secondaryWeapon":"Rifle2","meleeWeapon":"Axe","suit":"MercenarySuit",)"
        R"("totalZombiePreWave":3,"zombieDistance":3,"waveInterval":3,"zombiesWeight":["ZombieWalking,1"]})");
    EXPECT_EQ(Keys(PlayerModel().ToJson()),
              (std::vector<std::string>{"initialized", "playerGuid", "playerName", "audioVolume",
                                        "gold", "askRating", "reachedDay", "reachedItems"}));
    std::string campaign = CampaignModel().ToJson();
    EXPECT_EQ(Keys(campaign), (std::vector<std::string>{"playerGuid",
                                                        "playerName",
                                                        "audioVolume",
                                                        "goldUsed",
                                                        "campaignGuid",
                                                        "dayFinish",
                                                        "dayShoppingFinish",
                                                        "dayShoppingItems",
                                                        "dayIncome",
                                                        "dayIncomeRewarded",
                                                        "balance",
                                                        "totalIncome",
                                                        "playerSpeed",
                                                        "playerStrength",
                                                        "playerHealth",
                                                        "playerMaxHealth",
                                                        "playerKickTotal",
                                                        "storyDone",
                                                        "stageItems",
                                                        "day",
                                                        "availableItems",
                                                        "primaryWeapon",
                                                        "secondaryWeapon",
                                                        "meleeWeapon",
                                                        "suit",
                                                        "pet",
                                                        "killCount",
                                                        "playTime",
                                                        "retryCount",
                                                        "platform",
                                                        "version"}));
    // Floats in their shortest form, the vector as x and y.
    EXPECT_NE(
        campaign.find(
            R"("stageItems":[{"name":"ClaymoreMine","pos":{"x":-2.0,"y":-1.2},"usedItemName":""}])"),
        std::string::npos)
        << campaign;
}

TEST_F(DataModelTest, FreshRecordsHaveTheirDefaults) {
    PlayerModel player;
    EXPECT_FALSE(player.initialized);
    EXPECT_TRUE(IsGuid(player.playerGuid));
    EXPECT_EQ(player.playerName, "");
    EXPECT_EQ(player.audioVolume, 1.0f);
    EXPECT_EQ(
        player.reachedItems,
        (std::vector<std::string>{"M686", "SuperShorty", "MAC11", "BrowningCitori", "Rifle2",
                                  "FruitKnife", "Axe", "BaseballBat", "Roadblock", "SpikeBarrier",
                                  "SurvivorSuit", "MercenarySuit", "Grenade"}));
    // A second default-built player must get its own GUID. One shared default value would make
    // every new player the same player.
    EXPECT_NE(PlayerModel().playerGuid, player.playerGuid);

    // The player is changed before the campaign is built because CampaignModel takes its player
    // GUID, name and volume from DO::Player() at construction. "Rae" and 0.5 differ from the
    // defaults "" and 1.0, so the checks below can't pass by coincidence.
    DO::Player().playerName = "Rae";
    DO::Player().audioVolume = 0.5f;
    CampaignModel c;
    EXPECT_EQ(c.playerGuid, DO::Player().playerGuid);
    EXPECT_EQ(c.playerName, "Rae");
    EXPECT_EQ(c.audioVolume, 0.5f);
    EXPECT_TRUE(IsGuid(c.campaignGuid));
    EXPECT_NE(c.campaignGuid, c.playerGuid);
    EXPECT_EQ(c.day, 1);
    EXPECT_EQ(c.balance, 1200);
    // ASSERT and not EXPECT, since the next line indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(c.stageItems.size(), 1u);
    EXPECT_EQ(c.stageItems[0], (StageItem{"ClaymoreMine", {-2.0f, -1.2f}, ""}));
    EXPECT_EQ(c.availableItems, (std::vector<std::string>{"M686", "SuperShorty", "FruitKnife",
                                                          "SurvivorSuit", "Roadblock", "Grenade"}));
    EXPECT_EQ(c.pet, "Init");
    EXPECT_EQ(c.platform, engine::PlatformCode());
    EXPECT_EQ(c.version, engine::AppVersion());
}

TEST_F(DataModelTest, EveryMemberRoundTrips) {
    CampaignModel c;
    // Each value from here on differs from its default, so a member that was skipped in writing or
    // reading would show up. The name holds a two-byte UTF-8 character, which has to come back
    // byte for byte.
    c.playerName = "Zo\xC3\xAB";
    c.goldUsed = 7;
    c.dayFinish = true;
    // The same item twice: the list is kept as a sequence, and duplicates are not merged.
    c.dayShoppingItems = {"Axe", "Axe"};
    // Reading checks types and not game ranges, so a negative balance survives the round trip.
    // CheckRecord is what reports it, as the range test further down shows.
    c.balance = -3;
    c.playerHealth = 37.25f;
    c.playTime = 1234.5678f;
    c.stageItems = {{"Turret", {1.5f, -0.1f}, "MAC11"}, {"Roadblock", {3, 0}, ""}};
    // The default is "Init", so an empty pet must be written and read as empty and not be taken
    // for a missing member.
    c.pet = "";
    // The largest 32-bit signed value, to show that the top of the integer range is neither
    // rejected nor rounded.
    c.day = 2147483647;
    auto back = CampaignModel::FromJson(c.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJson(), c.ToJson());
    EXPECT_EQ(back->stageItems, c.stageItems);
    EXPECT_EQ(back->playTime, c.playTime);

    PlaygroundModel p;
    p.unlimitedAmmo = true;
    p.zombiesWeight = {"ZombieWalking,3", "ZombieFat,1"};
    p.stageItems = {{"SpikeBarrier", {-1, 2}, ""}};
    EXPECT_EQ(PlaygroundModel::FromJson(p.ToJson())->ToJson(), p.ToJson());

    PlayerModel pl;
    pl.gold = 42;
    // A fresh player has thirteen reached items. An empty list in the text must replace them,
    // unlike an absent member, which leaves the defaults in place.
    pl.reachedItems.clear();
    auto plBack = PlayerModel::FromJson(pl.ToJson());
    EXPECT_EQ(plBack->playerGuid, pl.playerGuid);
    EXPECT_TRUE(plBack->reachedItems.empty());
}

TEST_F(DataModelTest, MissingMembersKeepDefaultsAndUnknownOnesAreIgnored) {
    auto c = CampaignModel::FromJson(
        R"({"day":4,"fromAnotherEdition":{"deep":[1,2,3]},"stageItems":[{"name":"Saw","pos":{"x":1,"y":2,"z":9,"magnitude":2.2}}]})");
    ASSERT_TRUE(c);
    // The text gives a value for day alone among the plain members, so balance and suit come from
    // the defaults and playerGuid from the player in memory. Inside the stage item, z and
    // magnitude are dropped and the absent usedItemName becomes "".
    EXPECT_EQ(c->day, 4);
    EXPECT_EQ(c->balance, 1200);
    EXPECT_EQ(c->suit, "SurvivorSuit");
    EXPECT_EQ(c->playerGuid, DO::Player().playerGuid);
    EXPECT_EQ(c->stageItems, (std::vector<StageItem>{{"Saw", {1, 2}, ""}}));
    // Unknown members are not carried along: loading and saving a record that has them loses them.
    EXPECT_EQ(c->ToJson().find("fromAnotherEdition"), std::string::npos);

    auto p = PlaygroundModel::FromJson("{}");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ToJson(), PlaygroundModel().ToJson());
}

// These texts give nullopt and no exception, so a caller of FromJson can tell "no record" from a
// malformed one. "{}" is different again: it gives a record with the defaults. White space around
// null makes no difference.
TEST_F(DataModelTest, EmptyTextOrNullIsNoRecord) {
    for (const std::string& text : {"", "  \n", "null", " null\n"}) {
        EXPECT_EQ(PlayerModel::FromJson(text), std::nullopt) << text;
        EXPECT_EQ(PlaygroundModel::FromJson(text), std::nullopt) << text;
    }
}

TEST_F(DataModelTest, AbsentStringsAndNonFiniteNumbers) {
    // An absent string is written as "" and reads back as "".
    PlayerModel p;
    p.playerName.clear();
    EXPECT_EQ(PlayerModel::FromJson(p.ToJson())->playerName, "");
    // Writers that put null for an absent string or list.
    auto q = PlayerModel::FromJson(R"({"playerName":null,"reachedItems":null})");
    EXPECT_EQ(q->playerName, "");
    // For a list, null means empty and not the default: the thirteen starting items are gone. A
    // null number, as in the last part of this test, falls back to its default instead.
    EXPECT_TRUE(q->reachedItems.empty());
    // A non-finite float has no JSON form: it is written as null and reads back as the default.
    CampaignModel c;
    // Infinity and NaN are both written as null. On reading, playerHealth therefore becomes 100
    // and playTime 0, and the rest of the record still loads instead of being refused.
    c.playerHealth = std::numeric_limits<float>::infinity();
    c.playTime = std::nanf("");
    auto back = CampaignModel::FromJson(c.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->playerHealth, 100.0f);
    EXPECT_EQ(back->playTime, 0.0f);
}

TEST_F(DataModelTest, WronglyTypedMembersAreErrorsNamingTheMember) {
    // The cases cover wrong types, values that don't fit, and broken text. 4294967296 is 2^32,
    // which would wrap to 0 in a 32-bit int; 1e300 is beyond the largest float, about 3.4e38; 3.5
    // must not be cut to 3. Errors inside lists give the path with a zero-based index, so the 7 in
    // ["M686",7] is reported as availableItems[1].
    const struct {
        const char* json;
        const char* named;
    } cases[] = {
        {R"({"day":"3"})", "\"day\""},
        {R"({"day":3.5})", "\"day\""},
        {R"({"day":4294967296})", "\"day\""},
        {R"({"dayFinish":1})", "\"dayFinish\""},
        {R"({"playerHealth":"full"})", "\"playerHealth\""},
        {R"({"playerHealth":1e300})", "\"playerHealth\""},
        {R"({"suit":5})", "\"suit\""},
        {R"({"availableItems":"M686"})", "\"availableItems\""},
        {R"({"availableItems":["M686",7]})", "\"availableItems[1]\""},
        {R"({"stageItems":[{"name":"Saw"},3]})", "\"stageItems[1]\""},
        {R"({"stageItems":[{"pos":[1,2]}]})", "\"stageItems[0].pos\""},
        {R"({"stageItems":[{"pos":{"x":"1"}}]})", "\"stageItems[0].pos.x\""},
        {R"([1,2])", "not a JSON object"},
        {R"("text")", "not a JSON object"},
        {R"({"day":3)", "not valid JSON"},
        {"\x01garbage", "not valid JSON"},
        {"{\"suit\":\"\xff\"}", "not valid JSON"},
    };
    for (const auto& c : cases) {
        try {
            CampaignModel::FromJson(c.json);
            // Reached just when FromJson returns normally; without it, a text that was wrongly
            // accepted would pass unnoticed. An exception of another type isn't caught here and
            // fails the test through the framework.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const RecordError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("campaign record"), std::string::npos) << e.what();
        }
    }
    // Whole numbers written by other writers as 3.0 are accepted.
    EXPECT_EQ(CampaignModel::FromJson(R"({"day":3.0})")->day, 3);
}

TEST_F(DataStoreTest, NoFilesGiveFreshRecordsThatAreNotSaved) {
    // Asking for the campaign also brings the player into being, since the campaign takes its GUID
    // from there. Neither of these reads, nor that of the playground, may create a file, which the
    // last check confirms.
    CampaignModel& c = DO::Campaign();
    EXPECT_EQ(c.playerGuid, DO::Player().playerGuid);
    EXPECT_EQ(c.playerName, "");
    EXPECT_EQ(c.audioVolume, 1.0f);
    EXPECT_EQ(DO::Playground().suit, "MercenarySuit");
    EXPECT_TRUE(Files().empty());
}

TEST_F(DataStoreTest, RecordsAreReadOnceAndKeptInMemory) {
    PlayerModel stored;
    stored.playerName = "Kit";
    stored.gold = 9;
    // The file has to exist before the first DO::Player() call, because that call loads the record
    // and later calls return the same one.
    ASSERT_TRUE(SaveLoad::SaveString("Player", stored.ToJson()));
    EXPECT_EQ(DO::Player().playerName, "Kit");
    DO::Player().gold = 10;
    // Another writer changes the file: the record in memory stays until the next run.
    stored.gold = 99;
    ASSERT_TRUE(SaveLoad::SaveString("Player", stored.ToJson()));
    // 10 is the change made in memory. 9 would mean the old file was read again, and 99 that the
    // newer file was.
    EXPECT_EQ(DO::Player().gold, 10);
    EXPECT_EQ(DO::Player().playerGuid, stored.playerGuid);
}

TEST_F(DataStoreTest, NewCampaignDeletesTheFileAndStartsFresh) {
    DO::Campaign().day = 9;
    DO::Campaign().stageItems.clear();
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));
    // Taken as a copy, because NewCampaign replaces the record the GUID belongs to and the old
    // value is needed for the comparison afterwards.
    std::string oldGuid = DO::Campaign().campaignGuid;

    DO::NewCampaign();
    EXPECT_FALSE(SaveLoad::Exists("Campaign"));
    EXPECT_EQ(DO::Campaign().day, 1);
    EXPECT_EQ(DO::Campaign().balance, 1200);
    EXPECT_EQ(DO::Campaign().stageItems,
              (std::vector<StageItem>{{"ClaymoreMine", {-2.0f, -1.2f}, ""}}));
    EXPECT_NE(DO::Campaign().campaignGuid, oldGuid);
    EXPECT_EQ(DO::Campaign().playerGuid, DO::Player().playerGuid);
    // Checked a second time because the lines in between have used the new campaign: building and
    // reading it must not write a file either.
    EXPECT_FALSE(SaveLoad::Exists("Campaign"));

    std::string oldPlayer = DO::Player().playerGuid;
    ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));
    DO::NewPlayer();
    EXPECT_FALSE(SaveLoad::Exists("Player"));
    EXPECT_NE(DO::Player().playerGuid, oldPlayer);
}

TEST_F(DataStoreTest, ReLoadCampaignDiscardsUnsavedChanges) {
    DO::Campaign().day = 3;
    DO::Campaign().balance = 500;
    ASSERT_TRUE(SaveLoad::SaveString("Campaign", DO::Campaign().ToJson()));
    DO::Campaign().day = 4;
    DO::Campaign().balance = 0;
    // The saved campaign has one stage item and this makes two in memory. A size of 1 after the
    // reload shows that the list was replaced and not merged with the stored one.
    DO::Campaign().stageItems.push_back({"Spikes", {1, 1}, ""});

    DO::ReLoadCampaign();
    EXPECT_EQ(DO::Campaign().day, 3);
    EXPECT_EQ(DO::Campaign().balance, 500);
    EXPECT_EQ(DO::Campaign().stageItems.size(), 1u);

    // Without a file, reloading gives a fresh campaign.
    DO::NewCampaign();
    // This day exists in memory alone, as NewCampaign has removed the file. The reload must drop
    // it and give day 1, not keep 8 for want of anything to read.
    DO::Campaign().day = 8;
    DO::ReLoadCampaign();
    EXPECT_EQ(DO::Campaign().day, 1);
}

TEST_F(DataStoreTest, EachSaveWritesTheFileTheNextRunReadsAndNoOther) {
    // Each case pairs a save with the exact set of files it may leave and a check that runs on the
    // stored data. The names in files are listed alphabetically because Files() returns them
    // sorted.
    struct Case {
        const char* what;
        std::function<void()> changeAndSave;
        std::vector<std::string> files;
        std::function<bool()> readBack;  // after a fresh start
    };
    const std::vector<Case> cases = {
        {"player",
         [] {
             DO::Player().gold = 41;
             ASSERT_TRUE(DO::SavePlayer());
         },
         {"Player.data"},
         [] { return DO::Player().gold == 41; }},
        {"campaign",
         [] {
             DO::Campaign().day = 6;
             ASSERT_TRUE(DO::SaveCampaign());
         },
         {"Campaign.data"},
         [] { return DO::Campaign().day == 6; }},
        {"playground",
         [] {
             DO::Playground().suit = "SurvivorSuit";
             ASSERT_TRUE(DO::SavePlayground());
         },
         {"Playground.data"},
         [] { return DO::Playground().suit == "SurvivorSuit"; }},
        {"campaign and player in one step",
         [] {
             DO::Campaign().balance = 7;
             DO::Player().gold = 3;
             ASSERT_TRUE(DO::SaveCampaignAndPlayer());
         },
         {"Campaign.data", "Player.data"},
         [] { return DO::Campaign().balance == 7 && DO::Player().gold == 3; }},
        {"a given campaign and the player in one step, the campaign in memory untouched",
         [] {
             // The given campaign has day 9 while the one in memory has day 2. Memory must still
             // say 2 after the save, yet readBack expects 9, so the argument is what reaches the
             // file.
             CampaignModel retry;
             retry.day = 9;
             DO::Campaign().day = 2;
             DO::Player().gold = 5;
             ASSERT_TRUE(DO::SaveCampaignAndPlayer(retry));
             EXPECT_EQ(DO::Campaign().day, 2);
         },
         {"Campaign.data", "Player.data"},
         [] { return DO::Campaign().day == 9 && DO::Player().gold == 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the files and the records in memory are cleared before each case. A file left by an
        // earlier case would break the comparison of names, and a record left in memory would
        // carry its values into the next save.
        for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
        Forget();
        c.changeAndSave();
        EXPECT_EQ(Files(), c.files);
        // Dropping the records makes readBack load from disk. Without this it would see the values
        // changeAndSave left in memory and pass even if the file were wrong.
        Forget();
        EXPECT_TRUE(c.readBack());
    }
}

// What lands in a record file when it is damaged in the ways that happen.
std::vector<std::pair<const char*, std::string>> DamagedTexts() {
    // Each text must count as damage for all three records. That is why the wrong-kind entry
    // spoils day, playerSpeed and gold together: each record has at least one of them. The 44
    // characters of the cut text decode to 33 bytes, which can't hold whole 16-byte AES blocks.
    // Null and {} are no error for FromJson, but in a file they are damage.
    return {
        {"not Base64", "%%% this is not a save %%%\n"},
        {"cut short", SaveLoad::Encrypt(R"({"day":5,"balance":30})").substr(0, 44) + "\n"},
        // {"day":5,"gold":3} enciphered by the openssl tool with another passphrase.
        {"another passphrase",
         "U2FsdGVkX1+hwK2ATskHazLqhdlROJhIwYt+CcM4vfVbxVeR/XCae/akpLfLztxW\n"},
        {"not JSON inside", SaveLoad::Encrypt("{\"day\":5,") + "\n"},
        {"wrong kind inside",
         SaveLoad::Encrypt(R"({"day":"five","playerSpeed":"fast","gold":"lots"})") + "\n"},
        // The game writes only whole records: none of these is "no record yet".
        {"empty file", ""},
        {"white space only", " \r\n"},
        {"Base64 without the salted header",
         engine::crypto::Base64Encode("{\"day\":3,\"gold\":7} but not enciphered") + "\n"},
        {"an enciphered empty text", SaveLoad::Encrypt("") + "\n"},
        {"JSON null inside", SaveLoad::Encrypt("null") + "\n"},
        {"an object without members", SaveLoad::Encrypt(" {} ") + "\n"},
        {"only members of no record", SaveLoad::Encrypt(R"({"score":3,"level":"x"})") + "\n"},
    };
}

TEST_F(DataStoreTest, DamagedCampaignAndPlaygroundFilesAreKeptAsideAndLogged) {
    for (const char* id : {"Campaign", "Playground"}) {
        for (const auto& [what, text] : DamagedTexts()) {
            SCOPED_TRACE(std::string(id) + ": " + what);
            // The folder is emptied and the records are reset for each text, so the first access
            // below really reads this text and the count of two files isn't raised by copies from
            // the round before.
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            DO::Reset();
            ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath(id), text));

            // The capture starts before the first access to the record, because that access is
            // what loads the file and logs the failure.
            engine::LogCapture log;
            if (std::string(id) == "Campaign") {
                // Day 1 is the default. Several of the texts contain day 5 or 3, so this also
                // shows that nothing is salvaged from a damaged file.
                EXPECT_EQ(DO::Campaign().day, 1);
                // Saving writes to the same path the damaged text was at. If loading had not moved
                // that text aside first, this save would destroy it.
                ASSERT_TRUE(SaveLoad::SaveString(id, DO::Campaign().ToJson()));
            } else {
                EXPECT_EQ(DO::Playground().waveInterval, 3);
                ASSERT_TRUE(SaveLoad::SaveString(id, DO::Playground().ToJson()));
            }
            EXPECT_TRUE(
                log.Contains(std::string(id) + " data load failed: " + SaveLoad::GetFilePath(id)))
                << log.Text();
            // The damaged text survives the next save, under a name that says what it is.
            auto files = Files();
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[0], std::string(id) + ".data");
            // rfind with position 0 tests whether the name starts with the prefix. What follows
            // "damaged-" is left open here and taken from the folder listing for the log check
            // below.
            EXPECT_EQ(files[1].rfind(std::string(id) + ".data.damaged-", 0), 0u) << files[1];
            EXPECT_TRUE(log.Contains("kept as " + dir_ + "/" + files[1])) << log.Text();
            // Compared byte for byte, trailing newline included: the file is kept as it was found,
            // not written anew from what could be parsed.
            EXPECT_EQ(engine::ReadTextFile(dir_ + "/" + files[1]), text);
        }
    }
}

TEST_F(DataStoreTest, DamagedPlayerFileIsLoggedKeptAsideAndReplacedByAFreshRecord) {
    for (const auto& [what, text] : DamagedTexts()) {
        SCOPED_TRACE(what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        DO::Reset();
        ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), text));
        engine::LogCapture log;
        EXPECT_EQ(DO::Player().gold, 0);
        EXPECT_TRUE(IsGuid(DO::Player().playerGuid));
        // The player's message is worded differently from that of the other two records: a full
        // stop after "failed", then the path and "is damaged:" with the reason. That is why it has
        // its own test and isn't a third id in the loop above.
        EXPECT_TRUE(log.Contains("Player data load failed. " + SaveLoad::GetFilePath("Player") +
                                 " is damaged: "))
            << log.Text();
        // The menu saves the fresh record; the damaged text is kept beside it.
        ASSERT_TRUE(SaveLoad::SaveString("Player", DO::Player().ToJson()));
        auto files = Files();
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[1].rfind("Player.data.damaged-", 0), 0u) << files[1];
        EXPECT_TRUE(log.Contains("kept as " + dir_ + "/" + files[1])) << log.Text();
        EXPECT_EQ(engine::ReadTextFile(dir_ + "/" + files[1]), text);
    }
}

TEST_F(DataStoreTest, ListsLongerThanACampaignMakesAreCutAtLoadAndTheWholeFileKept) {
    std::vector<std::string> many(1500, "Grenade");
    std::vector<StageItem> street(700, StageItem{"Roadblock", {1, -1}, ""});
    struct Case {
        const char* id;
        std::string json;
        const char* member;
        // Loads the record through DO and gives a number to compare with expected. Three cases
        // return the length of the list. The playground case is about a value too large: a weight
        // of twenty nines exceeds even a 64-bit integer and must be rewritten as 1000, so its
        // function returns 1000 when the entry reads "ZombieWalking,1000" and 0 otherwise.
        std::function<std::size_t()> loaded;
        std::size_t expected;
    } cases[] = {
        {"Campaign", nlohmann::ordered_json{{"day", 3}, {"availableItems", many}}.dump(),
         "availableItems", [] { return DO::Campaign().availableItems.size(); }, 1000},
        {"Campaign",
         [&] {
             CampaignModel c;
             c.stageItems = street;
             return c.ToJson();
         }(),
         "stageItems", [] { return DO::Campaign().stageItems.size(); }, 500},
        {"Player", nlohmann::ordered_json{{"gold", 3}, {"reachedItems", many}}.dump(),
         "reachedItems", [] { return DO::Player().reachedItems.size(); }, 1000},
        {"Playground",
         R"({"waveInterval":4,"zombiesWeight":["ZombieWalking, +99999999999999999999","ZombieFat,3"]})",
         "zombiesWeight",
         [] { return DO::Playground().zombiesWeight[0] == "ZombieWalking,1000" ? 1000u : 0u; },
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.member);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        DO::Reset();
        ASSERT_TRUE(SaveLoad::SaveString(c.id, c.json));
        // The enciphered text is read before the record is loaded, since loading replaces the
        // file. The copy kept aside is compared with it further down.
        std::string stored = *SaveLoad::LoadRawString(c.id);
        engine::LogCapture log;
        EXPECT_EQ(c.loaded(), c.expected);
        EXPECT_TRUE(log.Contains(std::string(c.id) + " data: " + SaveLoad::GetFilePath(c.id) +
                                 ": " + c.member))
            << log.Text();
        auto files = Files();
        // The test itself saves nothing after the load, so two files mean that loading both kept
        // the original aside and wrote the shortened record in its place.
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[1].rfind(std::string(c.id) + ".data.over-limit-", 0), 0u) << files[1];
        EXPECT_EQ(engine::ReadTextFile(dir_ + "/" + files[1]), stored);
        // The save holds the cut record: reading it again cuts nothing.
        DO::Reset();
        engine::LogCapture again;
        EXPECT_EQ(c.loaded(), c.expected);
        // An empty log and still two files: the second load finds everything within the limits.
        // Otherwise each start of the game would log the cut again and add another copy.
        EXPECT_EQ(again.Text(), "");
        EXPECT_EQ(Files().size(), 2u);
    }
}

TEST_F(DataModelTest, WhatTheGameWritesPassesTheCheckAndTheRestNamesTheMemberAndItsRange) {
    CampaignModel played;
    // Values a long game can reach, several of them at an edge of what is allowed: a balance of 0,
    // a health just above 0 and a speed of 5, the top of its range.
    played.day = 41;
    played.balance = 0;
    played.playerHealth = 0.5f;
    played.playerMaxHealth = 999;
    played.playerSpeed = 5;
    played.stageItems = {{"Roadblock", {29, -2.2f}, ""}, {"CheckPoint", {-11, -0.2f}, ""}};
    // CheckRecord returns one line per member out of range, so an empty list means the record is
    // accepted.
    EXPECT_EQ(CheckRecord(CampaignModel()), std::vector<std::string>{});
    EXPECT_EQ(CheckRecord(played), std::vector<std::string>{});
    EXPECT_EQ(CheckRecord(PlayerModel()), std::vector<std::string>{});
    EXPECT_EQ(CheckRecord(PlaygroundModel()), std::vector<std::string>{});

    const struct {
        const char* json;
        const char* says;
    } campaign[] = {
        {R"({"day":0})", "day is 0; allowed: 1 to 1000000"},
        {R"({"day":1000000000})", "day is 1000000000; allowed: 1 to 1000000"},
        {R"({"playerHealth":-100})", "playerHealth is -100; allowed: above 0 up to 100"},
        {R"({"playerHealth":150})", "playerHealth is 150; allowed: above 0 up to 100"},
        {R"({"balance":-1})", "balance is -1; allowed: 0 or more"},
        {R"({"goldUsed":-5})", "goldUsed is -5; allowed: 0 or more"},
        {R"({"playerSpeed":50})", "playerSpeed is 50; allowed: 2 to 5"},
        {R"({"playerKickTotal":0})", "playerKickTotal is 0; allowed: 1 to 5"},
        {R"({"campaignGuid":"mine"})", "campaignGuid is \"mine\"; allowed: a GUID"},
        {R"({"stageItems":[{"name":"ClaymoreMine","pos":{"x":1e30,"y":0}}]})",
         "stageItems[0].pos.x is 1e+30; allowed: -1000 to 1000"},
    };
    for (const auto& c : campaign) {
        // FromJson takes these values because their types are right; the range is judged by
        // CheckRecord alone. Members missing from the text have valid defaults, so exactly one
        // line is expected, about the member given.
        auto lines = CheckRecord(*CampaignModel::FromJson(c.json));
        ASSERT_EQ(lines.size(), 1u) << c.json;
        // Just the start of the line is compared, so text may follow the range without breaking
        // the test.
        EXPECT_EQ(lines[0].rfind(c.says, 0), 0u) << lines[0];
    }
    CampaignModel full;
    // One entry over each limit, 501 against 500 and 1001 against 1000, which pins the exact
    // boundary. Both problems are reported in one call, stageItems first.
    full.stageItems.assign(501, StageItem{"Roadblock", {0, -1}, ""});
    full.availableItems.assign(1001, "Grenade");
    EXPECT_EQ(CheckRecord(full), (std::vector<std::string>{
                                     "stageItems holds 501 entries; allowed: at most 500",
                                     "availableItems holds 1001 entries; allowed: at most 1000"}));
    EXPECT_EQ(CheckRecord(*PlayerModel::FromJson(R"({"gold":-1})")),
              std::vector<std::string>{"gold is -1; allowed: 0 or more"});
    EXPECT_EQ(CheckRecord(*PlaygroundModel::FromJson(R"({"zombiesWeight":["ZombieFat,5000"]})")),
              std::vector<std::string>{"zombiesWeight[0] has the weight 5000; allowed: 0 to 1000"});
}

}  // namespace

// About one file in 256 written with another passphrase passes the padding check with this one
// and deciphers to noise: it is told as a file this key cannot read, as every other such file is,
// not as a record with broken JSON.
TEST_F(DataStoreTest, AnotherPassphrasesFileIsToldAsSuchEvenWhenItsPaddingPasses) {
    SaveLoad::Encrypt("");  // fixes this run's passphrase
    const deadlanes::AES256 aes;
    std::string stored;
    // At about one hit in 256 tries, 20000 tries give some 78 on average, so finding none is
    // practically impossible. The loop ends at the first hit, and the bound keeps it finite should
    // Decrypt refuse every text.
    for (int i = 0; i < 20000 && stored.empty(); ++i) {
        std::string text = aes.Encrypt(R"({"gold":)" + std::to_string(i) + "}", "another key");
        try {
            // Decrypt throws when the padding is wrong, which is the usual outcome and sends the
            // loop on to the next text. Getting past this line without an exception is the rare
            // case being looked for.
            aes.Decrypt(text, SaveLoad::encryptionKey);
            stored = text;  // the wrong key's padding passed
        } catch (const std::exception&) {
        }
    }
    ASSERT_FALSE(stored.empty());
    ASSERT_TRUE(engine::WriteTextFileAtomic(SaveLoad::GetFilePath("Player"), stored + "\n"));
    // Read through ReadRecordFile and not through DO, because DO hands out just the record, while
    // the state and the wording of the problem are what matter here.
    RecordRead<PlayerModel> read = ReadRecordFile<PlayerModel>("Player");
    EXPECT_EQ(read.state, RecordState::Damaged);
    // The noise would fail as JSON too, so the Damaged state alone doesn't settle it. The wording
    // shows that the failure was put down to the key and not to the content.
    EXPECT_NE(read.problem.find("cannot be deciphered"), std::string::npos) << read.problem;
}
