/*
 * Turns game events into JSON lines appended to a local file, unless another service is installed.
 * CampaignEvent, PlayerEvent and CampaignBuy only gather parameters and end in Send, which creates
 * the file service on demand and catches the standard exceptions it throws, so game code need not
 * handle a failed event.
 */
#include "online/analytics.h"

#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "data/do.h"
#include "engine/platform/data_folder.h"
#include "engine/platform/file_io.h"
#include "engine/platform/log.h"

namespace deadlanes {
namespace {

std::unique_ptr<AnalyticsService>& Service() {
    static std::unique_ptr<AnalyticsService> s;
    return s;
}

std::string UtcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

std::string JsonLinesAnalytics::FilePath() {
    return engine::JoinPath(engine::DataFolder(), "analytics.jsonl");
}

void JsonLinesAnalytics::CustomData(const std::string& name, const AnalyticsParams& params) {
    nlohmann::ordered_json line;
    line["time"] = UtcNow();
    line["event"] = name;
    // Set before the loop so that an event without parameters still gets an empty object.
    line["params"] = nlohmann::ordered_json::object();
    for (const auto& entry : params)
        std::visit([&](const auto& v) { line["params"][entry.first] = v; }, entry.second);
    std::string path = FilePath();
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // The size is checked before the write, so the last line may carry the file past the limit:
    // with the default of 1048576, a file of exactly that size still grows and one of 1048577
    // bytes is moved. A missing file sets ec and skips the move.
    if (!ec && size > maxBytes_) std::filesystem::rename(path, path + ".1", ec);
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // Invalid UTF-8 is replaced instead of making dump throw, and the indent of -1 keeps the
    // object on one line.
    out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    if (!out) engine::Log::Debug("analytics: could not write " + path);
}

void Analytics::Send(const std::string& name, const AnalyticsParams& params) {
    auto& s = Service();
    if (!s) s = std::make_unique<JsonLinesAnalytics>();
    try {
        s->CustomData(name, params);
    } catch (const std::exception& e) {
        engine::Log::Debug("analytics: " + name + " not sent: " + e.what());
    }
}

void Analytics::SetService(std::unique_ptr<AnalyticsService> service) {
    Service() = std::move(service);
}

void Analytics::CampaignEvent(const std::string& name) {
    Send(name, {{"player_id", DO::Player().playerGuid},
                {"campaign_id", DO::Campaign().campaignGuid},
                {"day", static_cast<std::int32_t>(DO::Campaign().day)}});
}

void Analytics::PlayerEvent(const std::string& name) {
    Send(name, {{"player_id", DO::Player().playerGuid}});
}

void Analytics::CampaignBuy(const std::string& itemName) {
    Send("CampaignBuy", {{"item", itemName}});
}

}  // namespace deadlanes
