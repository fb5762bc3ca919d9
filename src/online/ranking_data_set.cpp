/*
 * Turns the board's JSON text into plain entries without throwing on malformed text. Parse checks
 * the outer shape, then reads each entry through TextOf and WholeOf, which replace a missing or
 * unsuitable value with a default instead of rejecting the board.
 */
#include "online/ranking_data_set.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace deadlanes {
namespace {

std::string TextOf(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    // A number or boolean is accepted as text: a day sent as 12 becomes "12".
    if (it->is_number() || it->is_boolean()) return it->dump();
    return "";
}

long long WholeOf(const nlohmann::json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end()) return 0;
    if (it->is_number_unsigned()) {
        auto v = it->get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<long long>(v);
    }
    if (it->is_number_integer()) return it->get<long long>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        if (!std::isfinite(d)) return 0;
        // Casting a double outside the range of long long is undefined, so values near the limits,
        // about 9.22e18, are clamped first. Within them the fraction is cut: 1234.9 gives 1234.
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return static_cast<long long>(d);
    }
    return 0;
}

}  // namespace

std::optional<RankingDataSet> RankingDataSet::Parse(const std::string& json) {
    nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto data = j.find("data");
    if (data == j.end() || !data->is_array()) return std::nullopt;
    RankingDataSet set;
    for (const auto& row : *data) {
        RankingData d;
        if (row.is_object()) {
            d.playerGuid = TextOf(row, "playerGuid");
            d.playerName = TextOf(row, "playerName");
            d.day = TextOf(row, "day");
            d.flag = TextOf(row, "flag");
            d.totalIncome = WholeOf(row, "totalIncome");
        }
        // An entry that is not an object is still added, blank, so the entries after it keep their
        // rank.
        set.data.push_back(std::move(d));
    }
    return set;
}

}  // namespace deadlanes
