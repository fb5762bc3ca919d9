#pragma once
// The end-of-day upload of the campaign log. The campaign record's JSON is enciphered afresh
// (a new salt each time) with the save passphrase and posted as the form field "data" to
// "/api.php?action=AddLog". Until the game server has taken it, the log waits in the outbox
// (LogOutbox) and is sent again at the next start (SendPending) or with the next day's log.
// The server counts the same campaign and day only once, so a log sent twice does no harm.
//
// What an answer means (Judge):
//  - taken: a 2xx from the host the log was sent to that is not a web page (the game server's
//    acknowledgement, or any other non-page answer);
//  - refused for good: the game server's refusal whose reason code says the log itself can
//    never be taken (online/upload_reply.h); the log moves to "rejected/";
//  - anything else (no answer, a page of a network sign-in portal, a redirect to another host,
//    a 404 or 400 of something that is not the game server, the game server's "wrong
//    passphrase" or "store unavailable"): the log stays and is sent again later, and the reason
//    is logged once per start.
// The upload carries the player's credential (online/online_credential.h), or asks for one with
// the field empty; the credential in the acknowledgement of the first upload is kept for the
// next ones. One log is on its way at a time, oldest first: the server takes a campaign's days
// only in order, and a player's first upload brings the credential the others need. A round of
// sending stops at the first log that is not taken, the others wait for the next round.
#include <cstddef>
#include <string>

namespace engine::net {
class HttpRequest;
}

namespace deadlanes {

class DayLogUpload {
  public:
    static inline const std::string path = "/api.php?action=AddLog";
    static constexpr std::size_t maxInFlight = 1;

    enum class Outcome { Taken, Refused, Retry };
    struct Verdict {
        Outcome outcome = Outcome::Retry;
        std::string why;  // for the log line: what came back, from where
    };
    // What the answer of an ended upload to sentUrl means for its log.
    static Verdict Judge(const std::string& sentUrl, const engine::net::HttpRequest& reply);

    // campaignJson: the campaign record's JSON, the text the save store writes as "Campaign".
    // Never waits; sending goes on across scene changes, stepped by the network system.
    static void Send(const std::string& campaignJson);
    // The same for a log already enciphered with the save passphrase. When the outbox cannot be
    // written the game says so once; the log is still sent in this run.
    static void SendEncrypted(const std::string& encryptedLog);
    // Sends every log of the outbox that is not already on its way.
    static void SendPending();
    // At the start of the game: a finished day of the saved campaign whose log is neither
    // waiting nor settled (it could not be kept when the day ended) goes back to the outbox.
    // Then SendPending.
    static void SendPendingAtStart();
    // Logs on their way now, and those of the current round still waiting for a free slot.
    static std::size_t inFlight();
    static std::size_t queued();
    // Day logs of this run that could not be kept in the outbox file.
    static int unkeptLogs();
    // A new start: the reasons already logged may be logged again (tests).
    static void Reset();
};

}  // namespace deadlanes
