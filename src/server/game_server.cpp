/*
 * Answers the game's HTTP requests and serves the board's web page: uploaded day logs are
 * deciphered, checked and stored, and rankings, player histories and name searches go out as JSON.
 * Quick replies from built-in pages and cached rows; where it returns nullopt the request is left
 * to Handle, which routes by path, action and method and may call the store. An upload runs from
 * Handle through AddLog, which uses FormValue and ReadCampaign before it touches the store.
 * Refusals share one JSON shape, and a StoreFailure becomes a 503 instead of leaving the server.
 * The rate limiters and the store carry state from one request to the next, as do the ready-made
 * ranking replies, which boardMutex_ guards.
 */
#include "server/game_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "data/aes256.h"
#include "data/data_error.h"
#include "engine/crypto/crypto.h"
#include "server/board_assets.h"

namespace deadlanes::server {
namespace {

using Json = nlohmann::ordered_json;

// Writes compact JSON. The replace handler turns bytes that are not valid UTF-8 into U+FFFD; with
// the library's default handler, dump would throw on them and the request would get no reply.
std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every refusal names its reason with a code (UploadCode) besides the text for people.
Reply Refuse(int status, const char* code, const std::string& why) {
    // Handle parses this body again to log a refused upload, so "code" and "error" have to stay
    // texts under these names.
    return {status, Dump(Json{{"ok", false}, {"code", code}, {"error", why}})};
}

// Gives -1 for anything but a hex digit; Decode relies on that to reject a bad escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "a%2Bb+c" becomes "a+b c". A cut-off escape such as "%4", or one with a
// digit that is not hex, makes the whole text nullopt rather than being passed on as it stands.
std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: for "%41", i is 0 and the size 3, so 0 + 2 >=
            // 3 is false and the escape is read.
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The day goes out as a text while totalIncome stays a number; SearchPage writes its rows the same
// way, so a reader can treat both alike. No rows give an empty "data" array, not an error.
std::string BoardBody(const std::vector<RankingRow>& rows) {
    Json data = Json::array();
    for (const RankingRow& r : rows)
        data.push_back({{"playerGuid", r.playerGuid},
                        {"playerName", r.playerName},
                        {"day", std::to_string(r.day)},
                        {"flag", r.country},
                        {"totalIncome", r.totalIncome}});
    return Dump(Json{{"data", std::move(data)}});
}

// The game's path is the base "/game/zub/" followed by "/api.php"; a single slash is taken too.
bool IsApiPath(const std::string& path) {
    return path == "/game/zub//api.php" || path == "/game/zub/api.php";
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes from 0x80 up are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Appends code point c as UTF-8.
void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code points of a text; a byte that starts no valid UTF-8 sequence is U+FFFD.
std::u32string DecodeUtf8(const std::string& s) {
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, or -1 when it can't start
        // a sequence. For the bytes C3 A9, C3 >> 5 is 6, so n is 1; the lead leaves 3, and (3 <<
        // 6) | 0x29 gives U+00E9.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t c = n == 0 ? b : n == 1 ? b & 0x1F : n == 2 ? b & 0x0F : b & 0x07;
        // The last continuation byte must still be inside the text, so a sequence cut off at the
        // end is invalid and nothing is read past it.
        bool ok = n >= 0 && i + static_cast<size_t>(n) < s.size();
        for (int k = 1; ok && k <= n; ++k) {
            auto cb = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cb >> 6) != 2) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // least[n] is the smallest code point that needs n continuation bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong. The index is clamped although ok is already
        // false when n is negative.
        if (ok && (c < least[n < 0 ? 0 : n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            ok = false;
        // Only one byte is skipped, so a good character right after a broken sequence survives: E2
        // 82 followed by "A" gives two U+FFFD and then "A".
        if (!ok) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        out += c;
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

constexpr size_t kNameChars = 64;  // the game's name field takes 20

}  // namespace

// Brings a name to one form: runs of blanks become a single space, blanks at both ends vanish, and
// at most kNameChars code points remain. ReadCampaign applies it to names it takes in and
// SearchPage to the text searched for, so both sides are compared in the same form. The result can
// be empty.
std::string GameServer::NormalName(const std::string& raw) {
    std::string out;
    size_t chars = 0;
    bool space = false;
    for (char32_t c : DecodeUtf8(raw)) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' ||
                     c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000;
        if (blank) {
            // A blank is only remembered here and written when a visible character follows, which
            // drops trailing blanks; at the start out is empty, so leading ones are dropped too.
            space = !out.empty();
            continue;
        }
        // Controls (terminal escapes, NUL), direction overrides, marks and isolates, and the
        // byte-order mark are dropped.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
            (c >= 0xFFF9 && c <= 0xFFFB))
            continue;
        // The pending space counts toward the limit. With 63 characters and a space waiting, 63 +
        // 1 reaches 64 and the loop ends, so a cut name never ends in a space.
        if (chars + (space ? 1 : 0) >= kNameChars) break;
        if (space) {
            out += ' ';
            ++chars;
            space = false;
        }
        PutUtf8(out, c);
        ++chars;
    }
    return out;
}

namespace {

// These two limits count bytes of the text as sent, before NormalName cuts the name by code
// points. 256 bytes is room for 64 code points of four bytes each.
constexpr size_t kMaxGuid = 64;
constexpr size_t kMaxName = 256;

}  // namespace

// The limiters read config_ because the parameter has been moved from by then. Members are
// initialised in the order they are declared, so config_ has to be declared ahead of both
// limiters.
GameServer::GameServer(ServerConfig config, Store& store)
    : config_(std::move(config)),
      store_(store),
      playerRate_(config_.playerUploadBurst, config_.playerUploadsPerHour),
      addressRate_(config_.addressUploadBurst, config_.addressUploadsPerHour) {}

// Finds the first field called `name` in a form body. A field without "=" counts as present and
// empty, while nullopt means the field is absent or its value can't be decoded. AddLog depends on
// the difference between empty and absent for "credential".
std::optional<std::string> GameServer::FormValue(const std::string& body, const std::string& name) {
    std::string_view rest(body);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        size_t eq = pair.find('=');
        auto key = Decode(pair.substr(0, eq));
        // A key that can't be decoded is passed over, so one broken field does not hide a good one
        // after it.
        if (!key || *key != name) continue;
        return eq == std::string_view::npos ? std::optional<std::string>("")
                                            : Decode(pair.substr(eq + 1));
    }
    return std::nullopt;
}

// Turns a deciphered log into a CampaignLog, or returns nullopt with the first problem in `why`,
// which may be null. The country is not part of the record; AddLog fills it in afterwards.
std::optional<CampaignLog> GameServer::ReadCampaign(const std::string& json, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<CampaignLog> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded()) return fail("the log is not JSON");
    if (!j.is_object()) return fail("the log is not a campaign record (not a JSON object)");
    // The helpers return the problem found, so nullopt means the field is fine. An optional field
    // that is absent leaves `out` at its initial value: an empty name or a zero.
    auto text = [&](const char* key, size_t maxBytes, bool required,
                    std::string& out) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) return std::string("the campaign record has no \"") + key + "\"";
            return std::nullopt;
        }
        if (!it->is_string()) return std::string("\"") + key + "\" is not a text";
        out = it->get<std::string>();
        if (required && out.empty()) return std::string("\"") + key + "\" is empty";
        if (out.size() > maxBytes)
            return std::string("\"") + key + "\" is longer than " + std::to_string(maxBytes) +
                   " bytes";
        return std::nullopt;
    };
    auto whole = [&](const char* key, long long lo, long long hi, bool required,
                     long long& out) -> std::optional<std::string> {
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) return std::string("the campaign record has no \"") + key + "\"";
            return std::nullopt;
        }
        // A number written as 5.0 is a float and is refused. An unsigned value too big for long
        // long turns negative in the conversion and so falls below `lo`, which is 0 or 1 in the
        // calls below.
        if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi)
            return std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) +
                   " to " + std::to_string(hi);
        out = it->get<long long>();
        return std::nullopt;
    };
    CampaignLog log;
    long long day = 0, income = 0, gold = 0, dayIncome = 0;
    auto identifier = [&](const char* key, const std::string& value) -> std::optional<std::string> {
        for (char c : value)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                return std::string("\"") + key +
                       "\" is not an identifier (letters, digits and hyphens)";
        return std::nullopt;
    };
    // The braced list is evaluated from left to right before the loop starts, so every field is
    // read even if an early one is bad, and the problem reported is the first in list order.
    for (auto problem :
         {text("campaignGuid", kMaxGuid, true, log.campaignGuid),
          text("playerGuid", kMaxGuid, true, log.playerGuid),
          text("playerName", kMaxName, false, log.playerName), whole("day", 1, 1000000, true, day),
          whole("totalIncome", 0, 1000000000000000LL, true, income),
          whole("goldUsed", 0, 2147483647LL, false, gold),
          whole("dayIncome", 0, 1000000000000000LL, false, dayIncome)})
        if (problem) return fail(*problem);
    // This needs a loop of its own: the identifiers can be checked only once the list above has
    // filled them in.
    for (auto problem :
         {identifier("campaignGuid", log.campaignGuid), identifier("playerGuid", log.playerGuid)})
        if (problem) return fail(*problem);
    log.playerName = NormalName(log.playerName);
    // The range check above caps the day at 1000000, so it fits an int.
    log.day = static_cast<int>(day);
    log.totalIncome = income;
    log.dayIncome = dayIncome;
    log.usedGold = gold > 0;
    // The record is kept as sent, including fields that are not checked here. PlayerPage reads one
    // of those, killCount, from the stored records.
    log.record = json;
    return log;
}

// "de" gives "DE". Anything else, including the empty text Handle passes when the sender is not a
// listed proxy, gives the configured default.
std::string GameServer::CountryOf(const std::string& headerValue) const {
    // Only a plain two-letter code from the proxy is believed.
    if (headerValue.size() == 2 && std::isalpha(static_cast<unsigned char>(headerValue[0])) &&
        std::isalpha(static_cast<unsigned char>(headerValue[1]))) {
        std::string code = headerValue;
        for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return code;
    }
    return config_.defaultCountry;
}

// Takes one upload through checks whose order matters: the address limit and the size checks come
// before the costly deciphering, and the player limit after it, because the player's identifier is
// inside the log. Ownership, plausibility and day order are then checked against the campaign's
// last stored day, and the credential is settled before a ranked log is stored.
Reply GameServer::AddLog(const std::string& formBody, const std::string& contentType,
                         const std::string& countryHeaderValue, const std::string& clientAddress) {
    int wait = 0;
    // An empty address is not counted, so a caller that doesn't know the sender isn't held to this
    // limit.
    if (!clientAddress.empty() && !addressRate_.Take(clientAddress, &wait))
        return Refuse(429, UploadCode::kTooMany,
                      "this address sent more uploads than its players make; send again in " +
                          std::to_string(wait) + " s");
    // Only the start is compared, so a type followed by "; charset=utf-8" passes.
    if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return Refuse(415, UploadCode::kNotAForm,
                      "expected a form (application/x-www-form-urlencoded) with the field "
                      "\"data\"");
    if (formBody.size() > config_.maxRequestBytes)
        return Refuse(413, UploadCode::kTooLarge, "the request is too large");
    std::optional<std::string> data = FormValue(formBody, "data");
    if (!data) return Refuse(400, UploadCode::kNoData, "the form has no readable field \"data\"");
    if (data->empty()) return Refuse(400, UploadCode::kNoData, "the field \"data\" is empty");
    // This measures the enciphered text after form decoding, whereas the check above covers the
    // whole body with its escapes.
    if (data->size() > UploadCode::kMaxLogBytes)
        return Refuse(
            413, UploadCode::kTooLarge,
            "the day log is longer than " + std::to_string(UploadCode::kMaxLogBytes) + " bytes");
    // A log enciphered with another passphrase mostly fails the padding check, but now and then
    // it deciphers to noise: text that is not JSON counts as deciphered with the wrong key too,
    // so the game keeps it until the passphrases agree. Both get the very same answer, so a
    // forger learns nothing of which check failed.
    const std::string wrongKey = "\"data\" cannot be deciphered with this server's passphrase";
    std::string clear;
    try {
        clear = AES256().Decrypt(*data, config_.encryptionKey);
    } catch (const std::exception&) {
        return Refuse(400, UploadCode::kWrongKey, wrongKey);
    }
    // This has to come before the JSON test: an empty text is not JSON either and would be
    // answered as a wrong key.
    if (clear.empty())
        return Refuse(400, UploadCode::kNotALog, "\"data\" is not an enciphered log");
    if (Json::parse(clear, nullptr, false).is_discarded())
        return Refuse(400, UploadCode::kWrongKey, wrongKey);
    std::string why;
    std::optional<CampaignLog> log = ReadCampaign(clear, &why);
    if (!log) return Refuse(400, UploadCode::kNotALog, why);
    log->country = CountryOf(countryHeaderValue);
    // Counted only for logs that deciphered and read well, so garbage naming a player can't use up
    // that player's allowance.
    if (!playerRate_.Take(log->playerGuid, &wait))
        return Refuse(429, UploadCode::kTooMany,
                      "this player sent more uploads than a game makes; send again in " +
                          std::to_string(wait) + " s");
    // A game that asks for a credential sends the field, empty at its first upload.
    std::optional<std::string> credential = FormValue(formBody, "credential");
    try {
        // An empty last.playerGuid means no owner is on record for the campaign, so the ownership
        // check lets any player begin it.
        Store::LastDay last = store_.LastDayOf(log->campaignGuid);
        if (!last.playerGuid.empty() && last.playerGuid != log->playerGuid)
            return Refuse(403, UploadCode::kNotYourCampaign,
                          "campaign " + log->campaignGuid + " belongs to another player");
        // Both checks return an empty text when they have no objection. A log that fails both is
        // answered 422, since plausibility is asked first.
        if (std::string why = Implausible(*log, last); !why.empty())
            return Refuse(422, UploadCode::kImplausible, why);
        if (std::string why = ChainProblem(*log, last); !why.empty())
            return Refuse(409, UploadCode::kOutOfOrder, why);
        if (!credential) {
            // An older game: the log is kept, but nothing vouches that it is this player's.
            Store::AddResult r = store_.AddPlainLog(*log);
            return {200, Dump(Json{{"ok", true},
                                   {"stored", r == Store::AddResult::Added},
                                   {"ranked", false},
                                   {"reason",
                                    "an upload without the player's credential is kept "
                                    "but not ranked; update the game"}})};
        }
        std::string issued;
        // With no digest stored, an empty credential gets a new one and a filled one is refused.
        // With a digest stored, the credential must match it, so an empty one is refused as well.
        std::string digest = store_.CredentialOf(log->playerGuid);
        if (digest.empty() && credential->empty()) {
            // The player's first upload that asks: their credential is made now, and only its
            // digest is kept.
            issued = NewCredential();
            // Reading the digest and setting it are separate steps, so two first uploads can both
            // find none. The one for which SetCredential returns false is refused instead of being
            // handed a credential that was never recorded.
            if (!store_.SetCredential(log->playerGuid, CredentialDigest(issued)))
                return Refuse(403, UploadCode::kWrongCredential,
                              "this player was given a credential a moment ago; an upload for "
                              "them needs it");
        } else if (digest.empty()) {
            return Refuse(403, UploadCode::kWrongCredential,
                          "the server gave this player no credential; send the field "
                          "\"credential\" empty to be given one");
        } else if (!SameDigest(digest, CredentialDigest(*credential))) {
            return Refuse(403, UploadCode::kWrongCredential,
                          "the credential is not this player's; an upload for a player needs "
                          "the credential the server gave them");
        }
        // A day already stored is still a success: the answer is 200 with "stored" false and a
        // reason, so a game repeating an upload learns that the day has arrived.
        Store::AddResult r = store_.AddLog(*log);
        Json answer{{"ok", true}, {"stored", r == Store::AddResult::Added}, {"ranked", true}};
        if (r == Store::AddResult::Duplicate)
            answer["reason"] =
                "day " + std::to_string(log->day) + " of this campaign is already stored";
        // This is the one answer that carries the credential. Only its digest is stored, so the
        // server can't send it again later.
        if (!issued.empty()) answer["credential"] = issued;
        return {200, Dump(answer)};
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: storing a log failed: %s\n", e.what());
        return Refuse(503, UploadCode::kStoreUnavailable,
                      "the store is not available; send the log again later");
    }
}

// Returns 32 random bytes as 64 lower-case hex digits, a form that passes through a form field
// without escapes.
std::string GameServer::NewCredential() {
    std::string bytes = engine::crypto::RandomBytes(32);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The loop variable must be unsigned: as a signed char, 0xAF would be negative and c >> 4
    // would index before the table. Here it gives "af".
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Gives the SHA-256 as 64 lower-case hex digits. Stored digests are compared as text, so changing
// the case or the encoding would make every stored credential fail.
std::string GameServer::CredentialDigest(const std::string& credential) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(credential.data()), credential.size(), d);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, unlike ==. It reads
// a.size() bytes from both, so the sizes have to be compared first.
bool GameServer::SameDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Any type other than "gold", including none, gets the general ranking. Quick answers the same
// request without this call when the rows are cached.
Reply GameServer::GetRanking(const std::string& type) {
    try {
        return {200, BoardBody(store_.Ranking(type == "gold", config_.maxRows))};
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: reading the board failed: %s\n", e.what());
        return Refuse(503, UploadCode::kStoreUnavailable, "the store is not available");
    }
}

namespace {

// The board page's policy: its own scripts, styles and requests only, no inline script or
// style, no frames, no outside resource of any kind.
const char* const kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// The assignment replaces the whole header list, so a header for one page, such as Vary, has to be
// added after this returns.
Reply PageReply(std::string body, const char* type) {
    Reply r(200, std::move(body), type);
    r.headers = {{"Content-Security-Policy", kPagePolicy},
                 {"Referrer-Policy", "no-referrer"},
                 {"X-Frame-Options", "DENY"}};
    return r;
}

// German when the browser asks for it before English, else English ("?lang=" overrides).
std::string PageLanguage(const HttpRequest& request) {
    std::string asked = request.Query("lang");
    if (asked == "de" || asked == "en") return asked;
    std::string accept = Lower(request.Header("accept-language"));
    // Entries are taken in the order listed, and their q weights are not read. "fr-CH, DE;q=0.8,
    // en" is lowered, fr-ch matches nothing, and the next entry begins with "de", so the page is
    // German. A region such as "de-at" matches by its start.
    for (size_t at = 0; at < accept.size();) {
        size_t end = accept.find(',', at);
        std::string item = accept.substr(at, end == std::string::npos ? end : end - at);
        size_t start = item.find_first_not_of(' ');
        item = start == std::string::npos ? "" : item.substr(start);
        if (item.rfind("de", 0) == 0) return "de";
        if (item.rfind("en", 0) == 0) return "en";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "en";
}

}  // namespace

// Returns nullopt for whatever is not a built-in page, so callers go on with their own routing. It
// needs no store, which is why Quick can call it as well as Handle.
std::optional<Reply> GameServer::Page(const HttpRequest& request) {
    if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
    if (request.path == "/" || request.path == "/index.html") {
        std::string html = board::khtml;
        // Fills in the first "{LANG}", which is 6 characters long. The page text must contain it:
        // otherwise find gives npos and replace throws.
        html.replace(html.find("{LANG}"), 6, PageLanguage(request));
        Reply r = PageReply(std::move(html), "text/html; charset=utf-8");
        // The same address can yield either language, so caches must keep one copy for each
        // Accept-Language.
        r.headers.emplace_back("Vary", "Accept-Language");
        return r;
    }
    if (request.path == "/board.css") return PageReply(board::kcss, "text/css; charset=utf-8");
    if (request.path == "/board.js") return PageReply(board::kjs, "text/javascript; charset=utf-8");
    return std::nullopt;
}

// Builds a player's recent days from the stored records. A StoreFailure is not caught here or in
// SearchPage; Handle turns it into a 503.
Reply GameServer::PlayerPage(const std::string& playerGuid) {
    Store::PlayerPage page = store_.PlayerDays(playerGuid, kPageDays + 1);
    if (!page.found) return {404, Dump(Json{{"found", false}})};
    // Kills per day from the campaign's running count; the first day shown needs the day
    // before it, which is read too and left out.
    Json days = Json::array();
    long long lastCount = 0;
    int lastDay = 0;
    for (size_t i = 0; i < page.days.size(); ++i) {
        const Store::PlayerDay& d = page.days[i];
        Json record = Json::parse(d.record, nullptr, false);
        // A record that is not an object, or a field that is absent or not a whole number, counts
        // as 0, so one odd record doesn't spoil the page.
        auto whole = [&](const char* key) -> long long {
            auto it = record.is_object() ? record.find(key) : record.end();
            return it != record.end() && it->is_number_integer() ? it->get<long long>() : 0;
        };
        long long count = whole("killCount");
        // With counts of 40 on day 1 and 100 on day 2, the days show 40 and 60 kills. If the
        // previous row is not the day just before, the difference would span several days, so 0 is
        // shown. This relies on the rows coming in ascending order of day.
        long long today = d.day == 1 ? count : lastDay == d.day - 1 ? count - lastCount : 0;
        lastCount = count;
        lastDay = d.day;
        // The first row is left out only when the extra day was really read. It must come after
        // the count and day are remembered, since the next row subtracts them.
        if (i == 0 && page.days.size() > static_cast<size_t>(kPageDays)) continue;
        days.push_back({{"day", d.day},
                        {"income", whole("dayIncome")},
                        {"kills", std::max(0LL, today)},
                        {"total", whole("totalIncome")}});
    }
    return {200, Dump(Json{{"found", true},
                           {"playerName", page.playerName},
                           {"flag", page.country},
                           {"gold", page.gold},
                           {"days", std::move(days)}})};
}

// Text that normalises to nothing gives an empty list without asking the store.
Reply GameServer::SearchPage(const std::string& type, const std::string& text) {
    Json data = Json::array();
    std::string name = NormalName(text);
    if (!name.empty())
        for (const Store::FoundRow& f : store_.Search(type == "gold", name, kSearchRows))
            data.push_back({{"rank", f.rank},
                            {"playerGuid", f.row.playerGuid},
                            {"playerName", f.row.playerName},
                            {"day", std::to_string(f.row.day)},
                            {"flag", f.row.country},
                            {"totalIncome", f.row.totalIncome}});
    return {200, Dump(Json{{"data", std::move(data)}})};
}

// Answers what can be had without waiting for the store; nullopt leaves the request to Handle. A
// HEAD for the ranking goes that way too, since only GET is taken here.
std::optional<Reply> GameServer::Quick(const HttpRequest& request) {
    if (std::optional<Reply> page = Page(request)) return page;
    if (request.path.rfind("/board/", 0) == 0) return std::nullopt;  // needs the store
    if (!IsApiPath(request.path)) return Handle(request);            // a 404 needs no store
    if (request.method != "GET" || request.Query("action") != "GetRanking" ||
        !IsApiPath(request.path))
        return std::nullopt;
    bool gold = request.Query("type") == "gold";
    std::shared_ptr<const std::vector<RankingRow>> rows =
        store_.CachedRanking(gold, config_.maxRows);
    if (!rows) return std::nullopt;
    Reply reply;
    {
        std::lock_guard lock(boardMutex_);
        CachedBoard& board = boards_[gold ? 1 : 0];
        // Comparing pointers is enough to tell whether the rows changed. The cache holds on to its
        // row list, so a new list can't appear at the same address and pass for the old one.
        if (board.rows == rows) reply.shared = board.body;
    }
    if (!reply.shared) {
        // New rows: their reply is made outside the lock, so the other event threads go on
        // answering with the last one meanwhile.
        auto body = std::make_shared<const std::string>(BoardBody(*rows));
        // Two threads may build the same body at once; each answers with its own and the later one
        // stays cached. Rows and body are set under one lock, so a body is never paired with
        // another list.
        std::lock_guard lock(boardMutex_);
        CachedBoard& board = boards_[gold ? 1 : 0];
        board.rows = rows;
        board.body = body;
        reply.shared = body;
    }
    return reply;
}

// Routes a request in full, repeating the page check so that it works without Quick having run.
// The /board/ paths are tested before the API path, because whatever is not an API path after that
// is a 404.
Reply GameServer::Handle(const HttpRequest& request) {
    if (std::optional<Reply> page = Page(request)) return *page;
    if (request.path == "/board/player" || request.path == "/board/search") {
        if (request.method != "GET" && request.method != "HEAD")
            return Refuse(405, UploadCode::kWrongMethod, "the board's pages take GET only");
        try {
            return request.path == "/board/player"
                       ? PlayerPage(request.Query("id"))
                       : SearchPage(request.Query("type"), request.Query("q"));
        } catch (const StoreFailure& e) {
            std::fprintf(stderr, "deadlanes-server: reading a board page failed: %s\n", e.what());
            return Refuse(503, UploadCode::kStoreUnavailable, "the store is not available");
        }
    }
    if (!IsApiPath(request.path))
        return Refuse(404, UploadCode::kUnknownAction,
                      "no such path; the game's requests go to /game/zub//api.php");
    std::string action = request.Query("action");
    bool get = request.method == "GET" || request.method == "HEAD";
    if (!get && request.method != "POST")
        return Refuse(405, UploadCode::kWrongMethod, "the game server takes GET and POST only");
    if (action == "GetRanking") {
        if (!get) return Refuse(405, UploadCode::kWrongMethod, "GetRanking takes a GET");
        return GetRanking(request.Query("type"));
    }
    if (action == "AddLog") {
        if (get) return Refuse(405, UploadCode::kWrongMethod, "AddLog takes a POST");
        // The country header means something only when the proxy that sets it sent the request.
        bool trusted = false;
        // The addresses are compared as text, so a proxy must be configured in exactly the form in
        // which clientAddress is written.
        for (const std::string& proxy : config_.trustedProxies)
            trusted = trusted || proxy == request.clientAddress;
        std::string country = config_.countryHeader.empty() || !trusted
                                  ? ""
                                  : request.Header(Lower(config_.countryHeader));
        // Behind a trusted proxy every request comes from the proxy: the uploads are counted
        // by the client address it appended to X-Forwarded-For.
        std::string client = request.clientAddress;
        if (trusted) {
            // Only the part after the last comma is used, since earlier parts may have been sent
            // by the client itself: "a, b" gives "b". If the header is missing or blank, the
            // proxy's own address stays in use.
            std::string forwarded = request.Header("x-forwarded-for");
            size_t comma = forwarded.rfind(',');
            std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
            size_t a = last.find_first_not_of(' '), b = last.find_last_not_of(' ');
            if (a != std::string::npos) client = last.substr(a, b - a + 1);
        }
        Reply reply = AddLog(request.body, request.Header("content-type"), country, client);
        // The reason is read back from the reply's JSON. The address logged is that of the direct
        // sender, so behind a proxy it is the proxy's, not the one the upload was counted under.
        if (reply.status >= 400) {
            auto j = Json::parse(reply.body, nullptr, false);
            std::fprintf(stderr, "deadlanes-server: refused an upload from %s: %s (%d): %s\n",
                         request.clientAddress.c_str(),
                         j.is_object() ? j.value("code", "?").c_str() : "?", reply.status,
                         j.is_object() ? j.value("error", "").c_str() : "");
        }
        return reply;
    }
    return Refuse(404, UploadCode::kUnknownAction,
                  "unknown action; the game's actions are AddLog and GetRanking");
}

// Makes the reply when the HTTP layer refuses a request by status alone. It uses no server state,
// so it can be handed over as a plain function. A status not listed keeps its number and gets the
// code that asks the game to send again later.
Reply GameServer::Refusal(int status) {
    switch (status) {
        case 413:
            return Refuse(413, UploadCode::kTooLarge, "the request is too large");
        case 431:
            return Refuse(431, UploadCode::kBadRequest,
                          "the request's header is too large or has too many lines");
        case 408:
            return Refuse(408, UploadCode::kBadRequest, "the request took too long");
        case 503:
            return Refuse(503, UploadCode::kStoreUnavailable,
                          "the server is busy; send the log again later");
        default:
            return Refuse(status, UploadCode::kStoreUnavailable,
                          "the server failed to answer; send the log again later");
    }
}

// The first two handlers capture this, so the GameServer must outlive whatever holds them and must
// not be moved in the meantime.
HttpCore::Handlers GameServer::Handlers() {
    HttpCore::Handlers h;
    h.handle = [this](const HttpRequest& r) { return Handle(r); };
    h.quick = [this](const HttpRequest& r) { return Quick(r); };
    h.refusal = &GameServer::Refusal;
    return h;
}

HttpLimits GameServer::Limits() const {
    HttpLimits l;
    l.bind = config_.bind;
    l.port = config_.port;
    l.eventThreads = config_.threads;
    l.workers = config_.workers;
    l.idleTimeoutSeconds = config_.readTimeoutSeconds;
    l.requestTimeoutSeconds = config_.requestTimeoutSeconds;
    l.maxConnections = config_.maxConnections;
    l.maxConnectionsPerAddress = config_.maxConnectionsPerAddress;
    l.maxHeaderBytes = config_.maxHeaderBytes;
    l.maxHeaders = config_.maxHeaders;
    // This is the same limit AddLog checks, so raising maxRequestBytes moves both together.
    l.maxBodyBytes = config_.maxRequestBytes;
    l.maxBodyMemoryBytes = config_.maxBodyMemoryBytes;
    l.stopSeconds = config_.stopSeconds;
    return l;
}

}  // namespace deadlanes::server
