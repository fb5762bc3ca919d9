#include "server/store_schema.h"

#include <string_view>
#include <utility>

namespace deadlanes::server {
namespace {

// {BIGINT}, {TIME}, {NOW} and {BOARD_INDEX} are the words that differ between the databases.
// plain_logs keeps the uploads of older clients, which send no credential: they are kept but
// never ranked. players holds the digest (SHA-256, hex) of each player's credential, never the
// credential itself. A player in hidden has no entry on any board.
constexpr std::string_view kTables = R"sql(
CREATE TABLE IF NOT EXISTS logs (
  campaign_guid TEXT NOT NULL,
  day INTEGER NOT NULL,
  player_guid TEXT NOT NULL,
  received_at {TIME} NOT NULL DEFAULT {NOW},
  record TEXT NOT NULL,
  PRIMARY KEY (campaign_guid, day)
);
CREATE TABLE IF NOT EXISTS campaigns (
  campaign_guid TEXT PRIMARY KEY,
  player_guid TEXT NOT NULL,
  player_name TEXT NOT NULL,
  country TEXT NOT NULL,
  day INTEGER NOT NULL,
  total_income {BIGINT} NOT NULL,
  gold INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS campaigns_by_player ON campaigns (player_guid, gold, total_income);
CREATE TABLE IF NOT EXISTS ranking (
  player_guid TEXT NOT NULL,
  gold INTEGER NOT NULL,
  campaign_guid TEXT NOT NULL,
  player_name TEXT NOT NULL,
  country TEXT NOT NULL,
  day INTEGER NOT NULL,
  total_income {BIGINT} NOT NULL,
  PRIMARY KEY (player_guid, gold)
);
{BOARD_INDEX};
CREATE INDEX IF NOT EXISTS logs_by_player ON logs (player_guid);
CREATE TABLE IF NOT EXISTS plain_logs (
  campaign_guid TEXT NOT NULL,
  day INTEGER NOT NULL,
  player_guid TEXT NOT NULL,
  total_income {BIGINT} NOT NULL,
  received_at {TIME} NOT NULL DEFAULT {NOW},
  record TEXT NOT NULL,
  PRIMARY KEY (campaign_guid, day)
);
CREATE TABLE IF NOT EXISTS players (
  player_guid TEXT PRIMARY KEY,
  credential TEXT NOT NULL,
  since {TIME} NOT NULL DEFAULT {NOW}
);
CREATE TABLE IF NOT EXISTS hidden (
  player_guid TEXT PRIMARY KEY,
  reason TEXT NOT NULL,
  hidden_at {TIME} NOT NULL DEFAULT {NOW}
);
)sql";

void ReplaceAll(std::string& text, std::string_view word, std::string_view by) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
}

}  // namespace

std::string StoreSchema(SqlDialect dialect) {
    const bool sqlite = dialect == SqlDialect::kSqlite;
    // SQLite compares text by its bytes; PostgreSQL needs the "C" collation to order the guids
    // the same way. The index is named anew there because older databases hold one ordered by
    // the locale (the PostgreSQL store drops that one first).
    const std::pair<std::string_view, std::string_view> words[] = {
        {"{BIGINT}", sqlite ? "INTEGER" : "BIGINT"},
        {"{TIME}", sqlite ? "TEXT" : "TIMESTAMPTZ"},
        {"{NOW}", sqlite ? "(strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))" : "now()"},
        {"{BOARD_INDEX}", sqlite
                              ? "CREATE INDEX IF NOT EXISTS ranking_board ON ranking "
                                "(gold, total_income DESC, day DESC, player_guid)"
                              : "CREATE INDEX IF NOT EXISTS ranking_board_c ON ranking "
                                "(gold, total_income DESC, day DESC, player_guid COLLATE \"C\")"},
    };
    std::string schema(kTables);
    for (const auto& [word, by] : words) ReplaceAll(schema, word, by);
    return schema;
}

}  // namespace deadlanes::server
