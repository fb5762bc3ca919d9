#pragma once
// The start-up check of the player file. It must run before anything loads or saves the player
// record: an unreadable file would otherwise be replaced by a fresh record before its text is
// kept for a problem report.
#include <string>

namespace deadlanes {

namespace player_data_check {

inline constexpr const char* kCrashedPlayerDataKey = "crashedPlayerData";

// If the player file exists but cannot be deciphered or parsed, keeps its stored text (as it is
// on disk) under "crashedPlayerData" in the preferences and returns true.
bool KeepUnreadablePlayerData();
// Whether a kept text waits for the player's answer (the message shows on every start until then).
bool HasCrashedPlayerData();
// The player accepted the fresh record: forget the kept text.
void AcceptReset();
// The problem-report link: the "urlReport" setting + "?d=" + operating system + "&s=" + the kept
// text, both values percent-encoded.
std::string ReportUrl();
// Opens ReportUrl() in the system browser.
void ReportCase();

}  // namespace player_data_check

}  // namespace deadlanes
