#pragma once
// The answer of the game server to a day log upload, shared by the game and deadlanes-server (a
// header of constants only, so the server needs nothing else of the game).
//
// Taken:    2xx  {"ok": true, "stored": true, "ranked": R}   ("stored": false with a
//           "reason" when that campaign's day is already stored; "credential": the player's new
//           secret at their first upload that asks for one, with an empty field "credential")
// Refused:  4xx or 5xx  {"ok": false, "code": C, "error": "text for people"}
//
// Only the codes that are about the log itself mean that this log can never be taken
// (IsFinal); the others are about the request, the passphrase or the server, and the game keeps
// the log and sends it again later.
#include <cstddef>
#include <string_view>

namespace deadlanes::UploadCode {

// The longest day log (the enciphered text of the field "data") the game sends and the server
// takes: far beyond any campaign (each owned item adds about 25 bytes, so this is some forty
// thousand items). Form-encoded it is at most three times as long (kMaxFormBytes).
inline constexpr std::size_t kMaxLogBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxFormBytes = 3 * kMaxLogBytes + 4096;

inline constexpr const char* kNotALog = "not-a-campaign-log";  // deciphers, but is no campaign day
inline constexpr const char* kTooLarge = "too-large";          // larger than the server takes
inline constexpr const char* kWrongKey = "wrong-passphrase";   // not enciphered with its key
inline constexpr const char* kNoData = "no-data";              // no readable field "data"
inline constexpr const char* kNotAForm = "not-a-form";
inline constexpr const char* kStoreUnavailable = "store-unavailable";
inline constexpr const char* kWrongMethod = "wrong-method";
inline constexpr const char* kUnknownAction = "unknown-action";
inline constexpr const char* kBadRequest = "bad-request";
// The player has a credential and the upload carries another (or none where one is needed).
inline constexpr const char* kWrongCredential = "wrong-credential";
// The campaign belongs to another player.
inline constexpr const char* kNotYourCampaign = "not-your-campaign";
// The day's figures are beyond what the game can give (income over the day's cap...).
inline constexpr const char* kImplausible = "implausible";
// The day does not follow the campaign's last stored day; the days between come first.
inline constexpr const char* kOutOfOrder = "day-out-of-order";
inline constexpr const char* kTooMany = "too-many-uploads";  // sent again later

inline constexpr bool IsFinal(std::string_view code) {
    return code == kNotALog || code == kTooLarge || code == kWrongCredential ||
           code == kNotYourCampaign || code == kImplausible;
}

}  // namespace deadlanes::UploadCode
