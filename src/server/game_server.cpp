#include "server/game_server.h"

#include <httplib.h>

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/data_error.h"

namespace deadlanes::server {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Every refusal names its reason with a code (UploadCode) besides the text for people.
Reply Refuse(int status, const char* code, const std::string& why) {
    return {status, Dump(Json{{"ok", false}, {"code", code}, {"error", why}})};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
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

constexpr size_t kMaxGuid = 64;
constexpr size_t kMaxName = 256;

}  // namespace

GameServer::GameServer(ServerConfig config, Store& store)
    : config_(std::move(config)), store_(store) {}

std::optional<std::string> GameServer::FormValue(const std::string& body, const std::string& name) {
    std::string_view rest(body);
    while (!rest.empty()) {
        size_t amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        size_t eq = pair.find('=');
        auto key = Decode(pair.substr(0, eq));
        if (!key || *key != name) continue;
        return eq == std::string_view::npos ? std::optional<std::string>("")
                                            : Decode(pair.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<CampaignLog> GameServer::ReadCampaign(const std::string& json, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<CampaignLog> {
        if (why) *why = reason;
        return std::nullopt;
    };
    Json j = Json::parse(json, nullptr, false);
    if (j.is_discarded()) return fail("the log is not JSON");
    if (!j.is_object()) return fail("the log is not a campaign record (not a JSON object)");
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
        if (!it->is_number_integer() || it->get<long long>() < lo || it->get<long long>() > hi)
            return std::string("\"") + key + "\" is not a whole number from " + std::to_string(lo) +
                   " to " + std::to_string(hi);
        out = it->get<long long>();
        return std::nullopt;
    };
    CampaignLog log;
    long long day = 0, income = 0, gold = 0;
    for (auto problem :
         {text("campaignGuid", kMaxGuid, true, log.campaignGuid),
          text("playerGuid", kMaxGuid, true, log.playerGuid),
          text("playerName", kMaxName, false, log.playerName), whole("day", 1, 1000000, true, day),
          whole("totalIncome", 0, 1000000000000000LL, true, income),
          whole("goldUsed", 0, 2147483647LL, false, gold)})
        if (problem) return fail(*problem);
    log.day = static_cast<int>(day);
    log.totalIncome = income;
    log.usedGold = gold > 0;
    log.record = json;
    return log;
}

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

Reply GameServer::AddLog(const std::string& formBody, const std::string& contentType,
                         const std::string& countryHeaderValue) {
    if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        return Refuse(415, UploadCode::kNotAForm,
                      "expected a form (application/x-www-form-urlencoded) with the field "
                      "\"data\"");
    if (formBody.size() > config_.maxRequestBytes)
        return Refuse(413, UploadCode::kTooLarge, "the request is too large");
    std::optional<std::string> data = FormValue(formBody, "data");
    if (!data) return Refuse(400, UploadCode::kNoData, "the form has no readable field \"data\"");
    if (data->empty()) return Refuse(400, UploadCode::kNoData, "the field \"data\" is empty");
    // A log enciphered with another passphrase mostly fails the padding check, but now and then
    // it deciphers to noise: text that is not JSON counts as deciphered with the wrong key too,
    // so the game keeps it until the passphrases agree.
    const std::string wrongKey = "\"data\" cannot be deciphered with this server's passphrase";
    std::string clear;
    try {
        clear = AES256().Decrypt(*data, config_.encryptionKey);
    } catch (const std::exception&) {
        return Refuse(400, UploadCode::kWrongKey, wrongKey);
    }
    if (clear.empty())
        return Refuse(400, UploadCode::kNotALog, "\"data\" is not an enciphered log");
    if (Json::parse(clear, nullptr, false).is_discarded())
        return Refuse(400, UploadCode::kWrongKey,
                      wrongKey + " (it deciphers to text that is not JSON)");
    std::string why;
    std::optional<CampaignLog> log = ReadCampaign(clear, &why);
    if (!log) return Refuse(400, UploadCode::kNotALog, why);
    log->country = CountryOf(countryHeaderValue);
    try {
        Store::AddResult r = store_.AddLog(*log);
        if (r == Store::AddResult::Duplicate)
            return {200, Dump(Json{{"ok", true},
                                   {"stored", false},
                                   {"reason", "day " + std::to_string(log->day) +
                                                  " of this campaign is already stored"}})};
        return {200, Dump(Json{{"ok", true}, {"stored", true}})};
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: storing a log failed: %s\n", e.what());
        return Refuse(503, UploadCode::kStoreUnavailable,
                      "the store is not available; send the log again later");
    }
}

Reply GameServer::GetRanking(const std::string& type) {
    try {
        std::vector<RankingRow> rows = store_.Ranking(type == "gold", config_.maxRows);
        Json data = Json::array();
        for (const RankingRow& r : rows)
            data.push_back({{"playerGuid", r.playerGuid},
                            {"playerName", r.playerName},
                            {"day", std::to_string(r.day)},
                            {"flag", r.country},
                            {"totalIncome", r.totalIncome}});
        return {200, Dump(Json{{"data", std::move(data)}})};
    } catch (const StoreFailure& e) {
        std::fprintf(stderr, "deadlanes-server: reading the board failed: %s\n", e.what());
        return Refuse(503, UploadCode::kStoreUnavailable, "the store is not available");
    }
}

void GameServer::Mount(httplib::Server& http) {
    http.set_payload_max_length(config_.maxRequestBytes);
    http.set_tcp_nodelay(true);  // replies are small: never wait for a delayed acknowledgement
    http.set_read_timeout(config_.readTimeoutSeconds, 0);
    http.set_write_timeout(config_.readTimeoutSeconds, 0);
    auto send = [](httplib::Response& res, const Reply& r) {
        res.status = r.status;
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-store");
        res.set_content(r.body, r.contentType.c_str());
    };
    const std::string route = R"(/game/zub//?api\.php)";
    http.Get(route, [this, send](const httplib::Request& req, httplib::Response& res) {
        std::string action = req.get_param_value("action");
        if (action == "GetRanking")
            send(res, GetRanking(req.get_param_value("type")));
        else if (action == "AddLog")
            send(res, Refuse(405, UploadCode::kWrongMethod, "AddLog takes a POST"));
        else
            send(res, Refuse(404, UploadCode::kUnknownAction, "unknown action \"" + action + "\""));
    });
    http.Post(route, [this, send](const httplib::Request& req, httplib::Response& res) {
        std::string action = req.get_param_value("action");
        if (action == "AddLog") {
            std::string country = config_.countryHeader.empty()
                                      ? ""
                                      : req.get_header_value(config_.countryHeader.c_str());
            send(res, AddLog(req.body, req.get_header_value("Content-Type"), country));
        } else if (action == "GetRanking") {
            send(res, Refuse(405, UploadCode::kWrongMethod, "GetRanking takes a GET"));
        } else {
            send(res, Refuse(404, UploadCode::kUnknownAction, "unknown action \"" + action + "\""));
        }
    });
    http.set_error_handler([send](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* why = res.status == 413   ? "the request is too large"
                          : res.status == 404 ? "no such path; the game's requests go to "
                                                "/game/zub//api.php"
                                              : "the request was refused";
        const char* code = res.status == 413   ? UploadCode::kTooLarge
                           : res.status == 404 ? UploadCode::kUnknownAction
                                               : UploadCode::kBadRequest;
        send(res, Refuse(res.status, code, why));
    });
}

}  // namespace deadlanes::server
