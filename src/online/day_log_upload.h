#pragma once
// The end-of-day upload of the campaign log. The campaign record's JSON is enciphered afresh
// (a new salt each time) with the save passphrase and posted as the form field "data" to
// "/api.php?action=AddLog". Until the server has taken it, the log waits in the outbox
// (LogOutbox) and is sent again at the next start (SendPending) or with the next day's log.
// The server counts the same campaign and day only once, so a log sent twice does no harm.
#include <cstddef>
#include <string>

namespace deadlanes {

class DayLogUpload {
  public:
    static inline const std::string path = "/api.php?action=AddLog";

    // campaignJson: the campaign record's JSON, the text the save store writes as "Campaign".
    // Never waits; sending goes on across scene changes, stepped by the network system.
    static void Send(const std::string& campaignJson);
    // The same for a log already enciphered with the save passphrase.
    static void SendEncrypted(const std::string& encryptedLog);
    // Sends every log of the outbox that is not already on its way.
    static void SendPending();
    // Logs on their way now.
    static std::size_t inFlight();
};

}  // namespace deadlanes
