#pragma once
// The answer of the game server to a day log upload, shared by the game and deadlanes-server (a
// header of constants only, so the server needs nothing else of the game).
//
// Taken:    2xx  {"ok": true, "stored": true}   ("stored": false with a "reason" when that
//                                                campaign's day is already stored)
// Refused:  4xx or 5xx  {"ok": false, "code": C, "error": "text for people"}
//
// Only the codes that are about the log itself mean that this log can never be taken
// (IsFinal); the others are about the request, the passphrase or the server, and the game keeps
// the log and sends it again later.
#include <string_view>

namespace deadlanes::UploadCode {

inline constexpr const char* kNotALog = "not-a-campaign-log";  // deciphers, but is no campaign day
inline constexpr const char* kTooLarge = "too-large";          // larger than the server takes
inline constexpr const char* kWrongKey = "wrong-passphrase";   // not enciphered with its key
inline constexpr const char* kNoData = "no-data";              // no readable field "data"
inline constexpr const char* kNotAForm = "not-a-form";
inline constexpr const char* kStoreUnavailable = "store-unavailable";
inline constexpr const char* kWrongMethod = "wrong-method";
inline constexpr const char* kUnknownAction = "unknown-action";
inline constexpr const char* kBadRequest = "bad-request";

inline constexpr bool IsFinal(std::string_view code) {
    return code == kNotALog || code == kTooLarge;
}

}  // namespace deadlanes::UploadCode
