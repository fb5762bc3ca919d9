#pragma once
// The one running campaign, saved as "Campaign".
#include <optional>
#include <string>
#include <vector>

#include "data/stage_item.h"

namespace deadlanes {

struct CampaignModel {
    // A fresh campaign: the player's GUID, name and volume are copied from DO::Player()
    // (loading the player record if needed); a new campaign GUID; this device's platform and
    // version.
    CampaignModel();
    // The same without the player's values (their members stay empty): what a campaign read
    // from text starts from, so that reading one that has them never touches the player record.
    struct Detached {};
    explicit CampaignModel(Detached);

    std::string playerGuid;
    std::string playerName;  // copied again at every end of day
    float audioVolume = 1;
    int goldUsed = 0;  // gold spent in this campaign; above 0 the "gold" ranking is shown
    std::string campaignGuid;
    bool dayFinish = false;                     // from the end of a day until the shop is left
    bool dayShoppingFinish = false;             // the shop of the finished day has been left
    std::vector<std::string> dayShoppingItems;  // bought in the current shop visit
    int dayIncome = 0;
    int dayIncomeRewarded = 0;
    int balance = 1200;
    int totalIncome = 0;  // the ranking score
    float playerSpeed = 2;
    float playerStrength = 2;
    float playerHealth = 100;
    float playerMaxHealth = 100;
    int playerKickTotal = 1;
    int storyDone = 0;  // 1 once the opening story has been played to its end
    std::vector<StageItem> stageItems{StageItem{"ClaymoreMine", {-2.0f, -1.2f}, ""}};
    int day = 1;
    std::vector<std::string> availableItems{"M686",         "SuperShorty", "FruitKnife",
                                            "SurvivorSuit", "Roadblock",   "Grenade"};
    std::string primaryWeapon = "M686";
    std::string secondaryWeapon = "SuperShorty";
    std::string meleeWeapon = "FruitKnife";
    std::string suit = "SurvivorSuit";
    std::string pet = "Init";  // "Init": not chosen yet; "": no pet
    int killCount = 0;
    float playTime = 0;
    int retryCount = 0;
    int platform = 0;     // platform code at creation
    std::string version;  // app version at creation

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("playerGuid", self.playerGuid);
        v("playerName", self.playerName);
        v("audioVolume", self.audioVolume);
        v("goldUsed", self.goldUsed);
        v("campaignGuid", self.campaignGuid);
        v("dayFinish", self.dayFinish);
        v("dayShoppingFinish", self.dayShoppingFinish);
        v("dayShoppingItems", self.dayShoppingItems);
        v("dayIncome", self.dayIncome);
        v("dayIncomeRewarded", self.dayIncomeRewarded);
        v("balance", self.balance);
        v("totalIncome", self.totalIncome);
        v("playerSpeed", self.playerSpeed);
        v("playerStrength", self.playerStrength);
        v("playerHealth", self.playerHealth);
        v("playerMaxHealth", self.playerMaxHealth);
        v("playerKickTotal", self.playerKickTotal);
        v("storyDone", self.storyDone);
        v("stageItems", self.stageItems);
        v("day", self.day);
        v("availableItems", self.availableItems);
        v("primaryWeapon", self.primaryWeapon);
        v("secondaryWeapon", self.secondaryWeapon);
        v("meleeWeapon", self.meleeWeapon);
        v("suit", self.suit);
        v("pet", self.pet);
        v("killCount", self.killCount);
        v("playTime", self.playTime);
        v("retryCount", self.retryCount);
        v("platform", self.platform);
        v("version", self.version);
    }

    std::string ToJson() const;
    // As PlayerModel::FromJson; missing members keep the fresh campaign's values (the player's
    // GUID, name and volume are copied from DO::Player() only when the text lacks them).
    static std::optional<CampaignModel> FromJson(const std::string& json,
                                                 std::vector<std::string>* present = nullptr);
    // The names of the stored members, in the order they are written.
    static const std::vector<std::string>& MemberNames();
};

}  // namespace deadlanes
