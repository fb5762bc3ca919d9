#pragma once
// The player's profile across campaigns, saved as "Player".
#include <optional>
#include <string>
#include <vector>

namespace deadlanes {

struct PlayerModel {
    PlayerModel();

    bool initialized = false;  // set and saved the first time the main menu opens
    std::string playerGuid;    // a new GUID; identity in analytics, logs and the ranking
    std::string playerName;
    float audioVolume = 1;
    int gold = 0;  // belongs to the player, survives new campaigns
    bool askRating = false;
    int reachedDay = 0;
    // Every item ever owned, one entry per unit; the playground offers exactly these.
    std::vector<std::string> reachedItems{
        "M686",         "SuperShorty",   "MAC11",       "BrowningCitori", "Rifle2",
        "FruitKnife",   "Axe",           "BaseballBat", "Roadblock",      "SpikeBarrier",
        "SurvivorSuit", "MercenarySuit", "Grenade"};

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("initialized", self.initialized);
        v("playerGuid", self.playerGuid);
        v("playerName", self.playerName);
        v("audioVolume", self.audioVolume);
        v("gold", self.gold);
        v("askRating", self.askRating);
        v("reachedDay", self.reachedDay);
        v("reachedItems", self.reachedItems);
    }

    // One JSON object, members in the order above.
    std::string ToJson() const;
    // Members are matched by name: missing ones keep their defaults, unknown ones are ignored.
    // nullopt for an empty text or JSON null; throws RecordError for anything that is not
    // such an object or has a member of the wrong kind. `present`, when given, receives the
    // names of the members the text holds (known or not).
    static std::optional<PlayerModel> FromJson(const std::string& json,
                                               std::vector<std::string>* present = nullptr);
    // The names of the stored members, in the order they are written.
    static const std::vector<std::string>& MemberNames();
};

}  // namespace deadlanes
