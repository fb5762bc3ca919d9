#pragma once
// Where the game server keeps the day logs and the leaderboard. Two implementations share this
// interface and its behaviour: SqliteStore (one file, the default) and PostgresStore (one
// database shared by several server processes).
//
// Every log is kept once per campaign and day; the same campaign and day a second time changes
// nothing. Each campaign's latest state (the log with the highest day) counts for its player's
// board entry: one entry per player and board, the player's campaign with the highest total
// income; the gold board holds campaigns that used gold, the other board the rest.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace deadlanes::server {

struct CampaignLog {
    std::string campaignGuid;
    std::string playerGuid;
    std::string playerName;
    std::string country;  // as the board shows it ("US")
    int day = 0;
    long long totalIncome = 0;
    long long dayIncome = 0;  // the last day's booked income
    bool usedGold = false;
    std::string record;  // the deciphered campaign JSON as received
};

struct RankingRow {
    std::string playerGuid;
    std::string playerName;
    int day = 0;
    std::string country;
    long long totalIncome = 0;
};

// A LIKE pattern (escaped by '\\') that matches names holding `text`.
inline std::string ContainsPattern(const std::string& text) {
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') p += '\\';
        p += c;
    }
    return p + "%";
}

// The database failed (not reachable, disk full...); the request gets a 5xx.
class StoreFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Store {
  public:
    enum class AddResult { Added, Duplicate };

    virtual ~Store() = default;
    // Thread-safe; throws StoreFailure.
    virtual AddResult AddLog(const CampaignLog& log) = 0;
    // The board, best first (total income, then day, then player), at most maxRows rows.
    virtual std::vector<RankingRow> Ranking(bool gold, int maxRows) = 0;
    // The same board from memory when the store keeps it there (it never waits on the
    // database), else nullptr. The rows pointed to never change: a new board is a new pointer.
    virtual std::shared_ptr<const std::vector<RankingRow>> CachedRanking(bool /*gold*/,
                                                                         int /*maxRows*/) {
        return nullptr;
    }
    // What a campaign's last stored day says (day 0: nothing stored yet), from the uploads with a
    // credential and the plain ones alike.
    struct LastDay {
        int day = 0;
        long long totalIncome = 0;
        std::string playerGuid;  // whose campaign it is ("" when none)
    };
    virtual LastDay LastDayOf(const std::string& campaignGuid) = 0;
    // An upload of an older client, without a credential: kept, never on a board, and it never
    // changes a player's name.
    virtual AddResult AddPlainLog(const CampaignLog& log) = 0;
    // The digest of a player's credential ("" when they have none yet).
    virtual std::string CredentialOf(const std::string& playerGuid) = 0;
    // Gives the player that digest unless they have one already; true when it was given.
    virtual bool SetCredential(const std::string& playerGuid, const std::string& digest) = 0;
    // Hides a player's entries from every board (or shows them again); false when the store
    // knows no such player.
    virtual bool Hide(const std::string& playerGuid, bool hidden, const std::string& reason) = 0;
    // A player's page: the days of their current campaign (the one they uploaded to last), at
    // most the last maxDays, oldest first, each with its record as received. Not found for a
    // player without a ranked campaign or one who is hidden.
    struct PlayerDay {
        int day = 0;
        std::string record;
    };
    struct PlayerPage {
        bool found = false;
        std::string playerName, country, campaignGuid;
        bool gold = false;
        std::vector<PlayerDay> days;
    };
    virtual PlayerPage PlayerDays(const std::string& playerGuid, int maxDays) = 0;
    // The rows of a board whose name holds `text` (letters of either case), best first, at most
    // maxRows, each with its rank on the whole board.
    struct FoundRow {
        long long rank = 0;
        RankingRow row;
    };
    virtual std::vector<FoundRow> Search(bool gold, const std::string& text, int maxRows) = 0;
    virtual long long LogCount() = 0;
    virtual std::string Describe() const = 0;  // for the start-up line (no password)
};

}  // namespace deadlanes::server
