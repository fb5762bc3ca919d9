#pragma once
// What the game server checks of an upload before it stores it: that the day's figures are
// within what the game can give, that the day follows its campaign's last stored day, and that
// neither the player nor the client's address sends more than a day's play could make.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/store.h"

namespace deadlanes::server {

// The game's own bounds on a day's income: a finished day books at most 3000 plus the day
// number (more is cut down to 3000 and a random bonus below the day number), and the finish
// screen's reward adds the same once more.
struct DayBounds {
    static long long MostDayIncome(int day) { return 3000 + static_cast<long long>(day); }
    // The most a campaign's total income can be after `day` days, each at its most and
    // rewarded: 6000 d + d (d + 1).
    static long long MostTotalIncome(int day) {
        long long d = day;
        return 6000 * d + d * (d + 1);
    }
    // The most the total can grow from one day's upload to the next: the previous day's reward
    // (when the upload was made before it), this day's income and its reward.
    static long long MostStep(int day) { return 3 * MostDayIncome(day); }
};

// The reason a log cannot be a day of the game ("" when it can), given its campaign's last
// stored day. Only the log's own figures and the bounds above count here; whether the day
// follows the last one is ChainProblem's.
std::string Implausible(const CampaignLog& log, const Store::LastDay& last);
// The reason the day does not follow the campaign's last stored day ("" when it does); a day
// already stored is no problem here (it is answered as a duplicate).
std::string ChainProblem(const CampaignLog& log, const Store::LastDay& last);

// A bucket of `burst` uploads per key, refilled at `perHour`; thread-safe. Keys whose bucket is
// full again are forgotten, so the map stays as small as the keys sending right now.
class RateLimit {
  public:
    RateLimit(int burst, int perHour) : burst_(burst), perHour_(perHour) {}
    // Takes one upload of the key; false when its bucket is empty. The seconds until one is
    // free again in *retryAfter.
    bool Take(const std::string& key, int* retryAfterSeconds = nullptr);

  private:
    using Clock = std::chrono::steady_clock;
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    double Refill(Bucket& b, Clock::time_point now) const;
    int burst_, perHour_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_ = Clock::now();
};

}  // namespace deadlanes::server
