#pragma once
// The game server's two requests, at the paths the game sends (the base "/game/zub/" followed by
// "/api.php", so with a double slash; a single slash is taken too):
//   POST ...api.php?action=AddLog     form field "data": a day log enciphered with the passphrase
//   GET  ...api.php?action=GetRanking&type=T   the board as {"data": [...]}; "gold" is the board
//                                              of campaigns that used gold, any other type the rest
// An upload is deciphered, checked to be a campaign record whose day the game could have played
// (server/upload_checks.h) and stored; the answer is the
// acknowledgement of online/upload_reply.h, and anything else a refusal with its reason code
// (the code for the game, the text for people). A store failure gets 503, so the game keeps the
// log and sends it again.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online/upload_reply.h"
#include "server/http_core.h"
#include "server/server_config.h"
#include "server/store.h"
#include "server/upload_checks.h"

namespace deadlanes::server {

class GameServer {
  public:
    GameServer(ServerConfig config, Store& store);

    // formBody: the request body; contentType its header; countryHeaderValue the value of the
    // configured country header ("" when none).
    // clientAddress: whose uploads are counted against the per-address limit ("" none).
    Reply AddLog(const std::string& formBody, const std::string& contentType,
                 const std::string& countryHeaderValue = "", const std::string& clientAddress = "");
    Reply GetRanking(const std::string& type);
    // The board as a web page (server/board/): "/" (the page, in English or German by the
    // browser's language), "/board.css", "/board.js"; nullopt for any other path.
    static std::optional<Reply> Page(const HttpRequest& request);
    // What the page reads besides the board: "/board/player?id=GUID" (the days of the player's
    // current campaign: income, kills and total per day) and "/board/search?type=T&q=NAME".
    Reply PlayerPage(const std::string& playerGuid);
    Reply SearchPage(const std::string& type, const std::string& text);
    static constexpr int kPageDays = 400;   // the last days of a campaign a player's page shows
    static constexpr int kSearchRows = 20;  // players a search lists

    // The answer to a request at any path (on a worker: it may wait on the store).
    Reply Handle(const HttpRequest& request);
    // The answer when it needs no store (the cached board), else nullopt.
    std::optional<Reply> Quick(const HttpRequest& request);
    // The refusal for a status the HTTP core gives itself (413, 431, 503...).
    static Reply Refusal(int status);
    // These three for an HttpCore, and the core's limits from the settings.
    HttpCore::Handlers Handlers();
    HttpLimits Limits() const;

    // The value of a field of an URL-encoded form ("+" is a space, %XX a byte); nullopt when the
    // field is missing or its encoding is broken.
    static std::optional<std::string> FormValue(const std::string& body, const std::string& name);
    // A player's name as the board shows it: valid UTF-8 (a bad byte is U+FFFD), no control,
    // direction-override or byte-order characters, runs of blanks one space, trimmed, at most
    // 64 characters.
    static std::string NormalName(const std::string& raw);
    // Reads a deciphered log; nullopt with the reason when it is not a campaign record. The
    // record is kept as the game wrote it; the name in the log is the normal one.
    static std::optional<CampaignLog> ReadCampaign(const std::string& json, std::string* why);

    const ServerConfig& config() const { return config_; }

    // A new secret credential (64 hex digits) and the digest the store keeps of one.
    static std::string NewCredential();
    static std::string CredentialDigest(const std::string& credential);
    // Compared in constant time.
    static bool SameDigest(const std::string& a, const std::string& b);

  private:
    std::string CountryOf(const std::string& headerValue) const;
    ServerConfig config_;
    Store& store_;
    RateLimit playerRate_, addressRate_;
    // The board replies made from the store's cached rows, remade when the rows change.
    struct CachedBoard {
        std::shared_ptr<const std::vector<RankingRow>> rows;
        std::shared_ptr<const std::string> body;
    };
    std::mutex boardMutex_;
    CachedBoard boards_[2];
};

}  // namespace deadlanes::server
