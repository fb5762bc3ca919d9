#pragma once
// The game's analytics events: a name and parameters (text or 32-bit whole numbers), sent and
// forgotten. Events go to the installed AnalyticsService; the default writes each one as a JSON
// line to "analytics.jsonl" in the data folder. The events the game sends:
//   "CampaignGameStart", "CampaignGameOver", "CampaignGameRetryByGold": player_id, campaign_id, day
//   "PlaygroundGameStart": player_id
//   "CampaignBuy": item
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace deadlanes {

using AnalyticsValue = std::variant<std::string, std::int32_t>;
using AnalyticsParams = std::map<std::string, AnalyticsValue>;

class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    // Must not throw or wait; delivering is the service's business.
    virtual void CustomData(const std::string& name, const AnalyticsParams& params) = 0;
};

// One JSON object per line: {"time": "2026-12-23T19:30:00Z", "event": NAME, "params": {...}}.
// The file is started afresh as "analytics.jsonl.1" once it passes maxBytes.
class JsonLinesAnalytics : public AnalyticsService {
  public:
    explicit JsonLinesAnalytics(std::size_t maxBytes = 1 << 20) : maxBytes_(maxBytes) {}
    void CustomData(const std::string& name, const AnalyticsParams& params) override;
    static std::string FilePath();

  private:
    std::size_t maxBytes_;
};

class Analytics {
  public:
    // Sends the event to the installed service (the JSON-lines file unless one is installed).
    static void Send(const std::string& name, const AnalyticsParams& params);
    // Replaces the service; nullptr puts the default back. Returns nothing: the old one is gone.
    static void SetService(std::unique_ptr<AnalyticsService> service);

    // The events with the parameters read from the records (DO) at the moment of the call.
    static void CampaignEvent(const std::string& name);  // player_id, campaign_id, day
    static void PlayerEvent(const std::string& name);    // player_id
    static void CampaignBuy(const std::string& itemName);
};

}  // namespace deadlanes
