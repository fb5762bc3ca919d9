#pragma once
// The board's tables, written once for both stores. The two databases differ only in a few
// words (the wide integer, the time stamp's type and default, and how the board's index orders
// the player's guid), which are filled in for the store asked for.
#include <string>

namespace deadlanes::server {

enum class SqlDialect { kSqlite, kPostgres };

// The statements that create every table and index that does not exist yet.
std::string StoreSchema(SqlDialect dialect);

}  // namespace deadlanes::server
