/*
 * Holds the three record types against the limits in RecordLimits and Config, in two independent
 * ways. CheckRecord only reads: it runs a Checker over the members and returns the lines gathered
 * there. CapRecord changes the record in place, shortening long lists and lowering the
 * playground's wave size and zombie weights, and returns a line for each kind of change. An empty
 * result means nothing was found or changed.
 */
#include "data/record_check.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "data/config.h"

namespace deadlanes {
namespace {

std::string Number(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string Number(int v) {
    return std::to_string(v);
}
std::string Number(std::size_t v) {
    return std::to_string(v);
}

// Collects the lines of one record's check.
struct Checker {
    std::vector<std::string> lines;

    // Both ends are allowed. T is deduced from all three values, so the limits must have the
    // member's own type: 0.0f for a float, 0 for an int. An audioVolume of 1.5 gives "audioVolume
    // is 1.5; allowed: 0 to 1".
    template <class T>
    void Range(const std::string& member, T value, T lo, T hi) {
        // Asks whether the value is inside, not whether it is outside: a NaN fails every
        // comparison and is therefore reported.
        if (value >= lo && value <= hi) return;
        lines.push_back(member + " is " + Number(value) + "; allowed: " + Number(lo) + " to " +
                        Number(hi));
    }
    template <class T>
    void AtLeast(const std::string& member, T value, T lo) {
        if (value >= lo) return;
        lines.push_back(member + " is " + Number(value) + "; allowed: " + Number(lo) + " or more");
    }
    // Above lo and at most hi (health: a saved day never ends with the player dead).
    void AboveUpTo(const std::string& member, float value, float lo, float hi) {
        // The lower end is excluded, so a health of exactly 0 is reported, as is a NaN.
        if (value > lo && value <= hi) return;
        lines.push_back(member + " is " + Number(value) + "; allowed: above " + Number(lo) +
                        " up to " + Number(hi) + " (playerMaxHealth)");
    }
    template <class List>
    void Length(const std::string& member, const List& list, std::size_t most) {
        if (list.size() <= most) return;
        lines.push_back(member + " holds " + Number(list.size()) + " entries; allowed: at most " +
                        Number(most));
    }
    void Guid(const std::string& member, const std::string& value) {
        if (IsGuid(value)) return;
        lines.push_back(member + " is \"" + Shorten(value) +
                        "\"; allowed: a GUID of 32 hexadecimal digits in groups 8-4-4-4-12");
    }
    void Name(const std::string& member, const std::string& value) {
        if (value.size() <= RecordLimits::maxNameBytes) return;
        lines.push_back(member + " is " + Number(value.size()) + " bytes long; allowed: at most " +
                        Number(RecordLimits::maxNameBytes));
    }
    void Stage(const std::string& member, const std::vector<StageItem>& items) {
        Length(member, items, RecordLimits::maxStageItems);
        const float far = RecordLimits::maxStageDistance;
        // The limit of 20 counts the lines of members checked earlier too. It is tested before
        // each item, and an item adds up to three lines, so one begun at 19 can end at 22.
        for (std::size_t i = 0; i < items.size() && lines.size() < 20; ++i) {
            const std::string at = member + "[" + std::to_string(i) + "]";
            if (items[i].name.empty())
                lines.push_back(at + ".name is empty; allowed: an item name");
            Range(at + ".pos.x", items[i].pos.x, -far, far);
            Range(at + ".pos.y", items[i].pos.y, -far, far);
        }
    }

    // Dashes follow 8, 4, 4 and 4 digits, which puts them at indexes 8, 13, 18 and 23; with the 32
    // digits that makes 36 characters. Either letter case passes, but surrounding braces do not.
    static bool IsGuid(const std::string& s) {
        if (s.size() != 36) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (dash ? c != '-' : !hex) return false;
        }
        return true;
    }
    // Keeps a quoted value to 43 bytes at most, so that a huge text in a record does not swell the
    // report.
    static std::string Shorten(const std::string& s) {
        return s.size() <= 40 ? s : s.substr(0, 40) + "...";
    }
};

// The weight of a playground mix entry "name,weight"; false when it has no whole-number weight.
bool ZombieWeight(const std::string& entry, long long* weight) {
    std::size_t comma = entry.find(',');
    if (comma == std::string::npos) return false;
    const char* first = entry.data() + comma + 1;
    const char* last = entry.data() + entry.size();
    auto r = std::from_chars(first, last, *weight);
    // The number must fill everything after the first comma. "ZombieWalking,1" gives 1, while
    // "ZombieWalking, 1", "ZombieWalking,+1" and "ZombieWalking,1x" fail, as does a number too
    // large for long long. A minus sign is read, so the caller still has to check the range.
    return r.ec == std::errc() && r.ptr == last && first != last;
}

// The weight the game reads from an entry: as the C library reads a number (white space and a
// sign allowed, a number too large for its type taken as the largest).
long long WeightAsRead(const std::string& entry) {
    std::size_t comma = entry.find(',');
    if (comma == std::string::npos) return 0;
    // A weight of twenty nines comes back as the largest long long, so CapRecord lowers it,
    // whereas ZombieWeight refuses it. Text without digits gives 0, like an entry without a comma.
    return std::strtoll(entry.c_str() + comma + 1, nullptr, 10);
}

// Shortens a list from its end and tells whether it did. The line is made before the resize
// because it states the old length.
template <class List>
bool Cut(std::vector<std::string>& lines, const char* member, List& list, std::size_t most) {
    if (list.size() <= most) return false;
    lines.push_back(std::string(member) + " held " + std::to_string(list.size()) +
                    " entries, more than any campaign makes; the first " + std::to_string(most) +
                    " are kept");
    list.resize(most);
    return true;
}

}  // namespace

std::vector<std::string> CheckRecord(const PlayerModel& r) {
    Checker c;
    c.Guid("playerGuid", r.playerGuid);
    c.Name("playerName", r.playerName);
    c.Range("audioVolume", r.audioVolume, 0.0f, 1.0f);
    c.AtLeast("gold", r.gold, 0);
    // Starts at 0, the value in a new profile, while a campaign's day starts at 1.
    c.Range("reachedDay", r.reachedDay, 0, RecordLimits::maxDay);
    c.Length("reachedItems", r.reachedItems, RecordLimits::maxOwnedItems);
    // The lines are a member of the local Checker, not a local themselves, so a plain return would
    // copy them.
    return std::move(c.lines);
}

std::vector<std::string> CheckRecord(const CampaignModel& r) {
    Checker c;
    c.Guid("playerGuid", r.playerGuid);
    c.Name("playerName", r.playerName);
    c.Range("audioVolume", r.audioVolume, 0.0f, 1.0f);
    c.AtLeast("goldUsed", r.goldUsed, 0);
    c.Guid("campaignGuid", r.campaignGuid);
    c.Length("dayShoppingItems", r.dayShoppingItems, RecordLimits::maxShoppingItems);
    c.AtLeast("dayIncome", r.dayIncome, 0);
    c.AtLeast("dayIncomeRewarded", r.dayIncomeRewarded, 0);
    c.AtLeast("balance", r.balance, 0);
    c.AtLeast("totalIncome", r.totalIncome, 0);
    // A campaign starts at 2 and the shop's training raises them up to the caps.
    c.Range("playerSpeed", r.playerSpeed, 2.0f, Config::playerMaxSpeed);
    c.Range("playerStrength", r.playerStrength, 2.0f, Config::playerMaxStrength);
    c.Range("playerMaxHealth", r.playerMaxHealth, 100.0f, Config::playerMaxHealth);
    // The upper end is the record's own maximum, not the cap in Config: a health of 130 is
    // reported when playerMaxHealth is 120.
    c.AboveUpTo("playerHealth", r.playerHealth, 0.0f, r.playerMaxHealth);
    c.Range("playerKickTotal", r.playerKickTotal, 1, Config::playerMaxKickTotal);
    // An int used as a flag: only 0 and 1 pass.
    c.Range("storyDone", r.storyDone, 0, 1);
    c.Stage("stageItems", r.stageItems);
    c.Range("day", r.day, 1, RecordLimits::maxDay);
    c.Length("availableItems", r.availableItems, RecordLimits::maxOwnedItems);
    c.AtLeast("killCount", r.killCount, 0);
    c.AtLeast("playTime", r.playTime, 0.0f);
    c.AtLeast("retryCount", r.retryCount, 0);
    return std::move(c.lines);
}

// The weapon and suit names are not looked at here; only numbers, list lengths, placed tools and
// the zombie mix are.
std::vector<std::string> CheckRecord(const PlaygroundModel& r) {
    Checker c;
    c.Range("playerSpeed", r.playerSpeed, 2.0f, Config::playerMaxSpeed);
    c.Range("playerStrength", r.playerStrength, 2.0f, Config::playerMaxStrength);
    c.Range("playerKickTotal", r.playerKickTotal, 1, Config::playerMaxKickTotal);
    c.Stage("stageItems", r.stageItems);
    c.Range("totalZombiePreWave", r.totalZombiePreWave, 0, Config::playgroundMaxTotalZombie);
    c.Range("zombieDistance", r.zombieDistance, 0, RecordLimits::maxZombieDistance);
    c.Range("waveInterval", r.waveInterval, 0, RecordLimits::maxWaveInterval);
    c.Length("zombiesWeight", r.zombiesWeight, RecordLimits::maxZombieKinds);
    // Shares the limit of 20 lines with the members above. Each entry adds one line at most, so
    // this loop never takes the report past 20.
    for (std::size_t i = 0; i < r.zombiesWeight.size() && c.lines.size() < 20; ++i) {
        const std::string at = "zombiesWeight[" + std::to_string(i) + "]";
        long long weight = 0;
        // The weight is compared with its range only after it was read in full; an entry gets one
        // complaint or the other, not both.
        if (!ZombieWeight(r.zombiesWeight[i], &weight)) {
            c.lines.push_back(at + " is \"" + Checker::Shorten(r.zombiesWeight[i]) +
                              "\"; allowed: a zombie name, a comma and a whole number");
        } else if (weight < 0 || weight > RecordLimits::maxZombieWeight) {
            c.lines.push_back(at + " has the weight " + std::to_string(weight) +
                              "; allowed: 0 to " + std::to_string(RecordLimits::maxZombieWeight));
        }
    }
    return std::move(c.lines);
}

// Only the list is touched. Numbers out of range stay as they are and are left to CheckRecord.
std::vector<std::string> CapRecord(PlayerModel& r) {
    std::vector<std::string> lines;
    Cut(lines, "reachedItems", r.reachedItems, RecordLimits::maxOwnedItems);
    return lines;
}

std::vector<std::string> CapRecord(CampaignModel& r) {
    std::vector<std::string> lines;
    Cut(lines, "dayShoppingItems", r.dayShoppingItems, RecordLimits::maxShoppingItems);
    Cut(lines, "stageItems", r.stageItems, RecordLimits::maxStageItems);
    Cut(lines, "availableItems", r.availableItems, RecordLimits::maxOwnedItems);
    return lines;
}

std::vector<std::string> CapRecord(PlaygroundModel& r) {
    std::vector<std::string> lines;
    Cut(lines, "stageItems", r.stageItems, RecordLimits::maxStageItems);
    // Cutting comes before the weights are lowered, so the loop below handles no more than
    // maxZombieKinds entries and counts only those that are kept.
    Cut(lines, "zombiesWeight", r.zombiesWeight, RecordLimits::maxZombieKinds);
    int clamped = 0;
    for (std::string& entry : r.zombiesWeight) {
        if (WeightAsRead(entry) <= RecordLimits::maxZombieWeight) continue;
        // Keeps the name and the comma and replaces the rest: "ZombieWalking,5000" becomes
        // "ZombieWalking,1000". The comma is there, since an entry without one reads as 0 and was
        // skipped above.
        entry =
            entry.substr(0, entry.find(',') + 1) + std::to_string(RecordLimits::maxZombieWeight);
        ++clamped;
    }
    if (r.totalZombiePreWave > Config::playgroundMaxTotalZombie) {
        lines.push_back("totalZombiePreWave was " + std::to_string(r.totalZombiePreWave) +
                        ", above the " + std::to_string(Config::playgroundMaxTotalZombie) +
                        " zombies a wave takes; it is lowered to it");
        r.totalZombiePreWave = Config::playgroundMaxTotalZombie;
    }
    if (clamped > 0)
        lines.push_back("zombiesWeight held " + std::to_string(clamped) + " weight(s) above " +
                        std::to_string(RecordLimits::maxZombieWeight) + "; they are lowered to it");
    return lines;
}

}  // namespace deadlanes
