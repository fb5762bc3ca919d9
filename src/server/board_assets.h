#pragma once
// The board page's files as the server serves them (src/server/board/, built in).
namespace deadlanes::server::board {

extern const char* const khtml;  // "{LANG}" stands for the page's language
extern const char* const kcss;
extern const char* const kjs;

}  // namespace deadlanes::server::board
