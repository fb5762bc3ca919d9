#pragma once
// The game server's board reply, {"data": [{"playerGuid", "playerName", "day", "flag",
// "totalIncome"}, ...]}, read by field name.
#include <optional>
#include <string>
#include <vector>

namespace deadlanes {

struct RankingData {
    std::string playerGuid;
    std::string playerName;
    std::string day;   // shown exactly as received
    std::string flag;  // country code, shown as received
    long long totalIncome = 0;
};

struct RankingDataSet {
    std::vector<RankingData> data;
    // nullopt for a text that is not a JSON object with a "data" array. Fields are read by name;
    // missing or unreadable ones stay empty (no text, 0), others are ignored.
    static std::optional<RankingDataSet> Parse(const std::string& json);
};

}  // namespace deadlanes
