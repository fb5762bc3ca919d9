/*
 * Judges a day log by fixed income bounds and by its campaign's last stored day, and meters
 * uploads per key. Implausible and ChainProblem are stateless and answer with a sentence, or an
 * empty string when they have no objection. A log that skips days passes the growth check of the
 * first and is caught by the second, so a caller needs both. RateLimit keeps its buckets behind
 * one mutex and refills them lazily, from the time elapsed.
 */
#include "server/upload_checks.h"

#include <algorithm>
#include <cmath>

namespace deadlanes::server {
namespace {

std::string Money(long long v) {
    return "$" + std::to_string(v);
}

}  // namespace

std::string Implausible(const CampaignLog& log, const Store::LastDay& last) {
    const std::string day = "day " + std::to_string(log.day);
    if (log.dayIncome > DayBounds::MostDayIncome(log.day))
        return "the day's income " + Money(log.dayIncome) + " is over the most " + day +
               " can book (" + Money(DayBounds::MostDayIncome(log.day)) + ")";
    if (log.totalIncome > DayBounds::MostTotalIncome(log.day))
        return "the total income " + Money(log.totalIncome) + " is over the most a campaign has " +
               "after " + day + " (" + Money(DayBounds::MostTotalIncome(log.day)) + ")";
    // Growth is judged only between neighbouring days. With a total of 20000 on day 4, day 5 may
    // report up to 29015, since MostStep(5) is 3 * 3005 = 9015.
    if (last.day > 0 && log.day == last.day + 1) {
        if (log.totalIncome < last.totalIncome)
            return "the total income fell from " + Money(last.totalIncome) + " on day " +
                   std::to_string(last.day) + " to " + Money(log.totalIncome) + " on " + day;
        if (log.totalIncome - last.totalIncome > DayBounds::MostStep(log.day))
            return "the total income grew by " + Money(log.totalIncome - last.totalIncome) +
                   " from day " + std::to_string(last.day) + " to " + day + ", more than " +
                   Money(DayBounds::MostStep(log.day)) + " a day can give";
    }
    return "";
}

std::string ChainProblem(const CampaignLog& log, const Store::LastDay& last) {
    // With nothing stored last.day is 0, so day 1 passes as its successor. With day 4 stored, days
    // up to 5 pass and day 6 is refused.
    if (log.day <= last.day || log.day == last.day + 1) return "";
    if (last.day == 0)
        return "day " + std::to_string(log.day) +
               " is the first day of this campaign the server sees; a campaign's days come "
               "from day 1 on, one after another";
    return "day " + std::to_string(log.day) + " does not follow day " + std::to_string(last.day) +
           ", the campaign's last stored day; the days between come first";
}

// The caller must hold mutex_. Moving b.at to now keeps the same time from being credited twice:
// at 60 per hour, 90 seconds add 1.5 tokens, capped at burst_.
double RateLimit::Refill(Bucket& b, Clock::time_point now) const {
    double hours = std::chrono::duration<double>(now - b.at).count() / 3600.0;
    b.tokens = std::min<double>(burst_, b.tokens + hours * perHour_);
    b.at = now;
    return b.tokens;
}

bool RateLimit::Take(const std::string& key, int* retryAfterSeconds) {
    if (burst_ <= 0) return true;
    auto now = Clock::now();
    std::lock_guard lock(mutex_);
    // A full bucket equals a fresh one, so erasing it loses nothing.
    if (now - lastSweep_ > std::chrono::minutes(1) || buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = Refill(it->second, now) >= burst_ ? buckets_.erase(it) : std::next(it);
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{static_cast<double>(burst_), now});
    Bucket& b = it->second;
    if (!fresh) Refill(b, now);
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    // The wait is rounded up so a retry does not come too early: 0.25 tokens at 60 per hour give
    // 45 seconds.
    if (retryAfterSeconds)
        *retryAfterSeconds = static_cast<int>(std::ceil((1 - b.tokens) * 3600.0 / perHour_));
    return false;
}

}  // namespace deadlanes::server
