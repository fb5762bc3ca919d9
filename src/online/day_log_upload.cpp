#include "online/day_log_upload.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "data/do.h"
#include "data/save_load.h"
#include "engine/net/net_system.h"
#include "engine/platform/log.h"
#include "online/api.h"
#include "online/log_outbox.h"
#include "online/online_credential.h"
#include "online/upload_reply.h"

namespace deadlanes {
namespace {

using engine::net::HttpRequest;
using engine::net::HttpResult;

struct State {
    std::set<long long> inFlight;
    std::deque<long long> round;     // ids of the current round waiting for a free slot
    std::set<std::string> reported;  // reasons already logged in this run
    int unkept = 0;
};

State& S() {
    static State s;
    return s;
}

// Marks an outbox entry as on its way for as long as its sequence lives: a sequence dropped
// with its world (quitting) frees the entry for the next start.
struct InFlightMark {
    long long id;
    explicit InFlightMark(long long i) : id(i) { S().inFlight.insert(id); }
    ~InFlightMark() { S().inFlight.erase(id); }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
};

void ReportOnce(engine::LogLevel level, const std::string& line) {
    if (!S().reported.insert(line).second) return;
    engine::Log::Write(level, line);
}

bool IsPage(const HttpRequest& r) {
    std::string type;
    for (char c : r.responseContentType)
        type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type.rfind("text/html", 0) == 0 || type.rfind("application/xhtml", 0) == 0) return true;
    for (char c : r.responseBody) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        return c == '<';
    }
    return false;
}

// The player GUID of an enciphered log ("" when it cannot be read).
std::string PlayerOf(const std::string& encryptedLog) {
    try {
        auto j = nlohmann::json::parse(AES256().Decrypt(encryptedLog, Config::encryptionKey()),
                                       nullptr, false);
        auto guid = j.is_object() ? j.find("playerGuid") : j.end();
        if (j.is_object() && guid != j.end() && guid->is_string()) return guid->get<std::string>();
    } catch (const std::exception&) {
    }
    return "";
}

// Keeps the credential the game server gave the player with its acknowledgement, if it gave one.
void KeepCredential(const std::string& endpoint, const std::string& player,
                    const HttpRequest& reply) {
    auto j = nlohmann::json::parse(reply.responseBody, nullptr, false);
    if (!j.is_object() || !j.contains("credential") || !j["credential"].is_string() ||
        player.empty())
        return;
    std::string error;
    if (!OnlineCredential::Keep(endpoint, player, j["credential"].get<std::string>(), &error))
        ReportOnce(engine::LogLevel::Error,
                   "The game server's credential for this player could not be kept in " +
                       OnlineCredential::FilePath() + ": " + error +
                       ". The server takes no further day log of this player without it; free "
                       "some space in the data folder.");
}

// Campaign GUID and day of a campaign record's JSON ("" and 0 when it has none).
std::pair<std::string, int> CampaignDay(const std::string& json) {
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (!j.is_object()) return {"", 0};
    auto guid = j.find("campaignGuid");
    auto day = j.find("day");
    if (guid == j.end() || !guid->is_string() || day == j.end() || !day->is_number_integer())
        return {"", 0};
    return {guid->get<std::string>(), day->get<int>()};
}

// Whether a log of that campaign's day waits in the outbox or was settled; logs kept before the
// outbox noted their campaign and day are deciphered to tell.
bool Known(const std::string& campaign, int day) {
    if (LogOutbox::Knows(campaign, day)) return true;
    for (const auto& e : LogOutbox::Entries()) {
        if (!e.campaign.empty()) continue;
        try {
            if (CampaignDay(AES256().Decrypt(e.data, Config::encryptionKey())) ==
                std::make_pair(campaign, day))
                return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

void StartNext();

// Whether the outbox holds an earlier day of the same campaign as that entry's.
bool EarlierDayWaits(long long id) {
    auto entries = LogOutbox::Entries();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [id](const LogOutbox::Entry& e) { return e.id == id; });
    if (it == entries.end() || it->campaign.empty()) return false;
    for (const auto& e : entries)
        if (e.id != id && e.campaign == it->campaign && e.day < it->day) return true;
    return false;
}

void SendEntry(const LogOutbox::Entry& entry) {
    auto* net = engine::net::NetSystem::Current();
    if (!net || S().inFlight.count(entry.id)) return;
    auto mark = std::make_shared<InFlightMark>(entry.id);
    // The field "credential" says that this game holds one (or, empty, asks for one).
    std::string endpoint = Api::Url(""), player = PlayerOf(entry.data);
    auto request = Api::Post(DayLogUpload::path, entry.data, nullptr,
                             {{"credential", OnlineCredential::For(endpoint, player)}});
    request->Step();
    net->Run([request, mark, endpoint, player]() mutable {
        if (request->Step()) return true;
        const HttpRequest* reply = request->transfer();
        if (!reply) return false;
        DayLogUpload::Verdict v = DayLogUpload::Judge(request->url(), *reply);
        auto answer = nlohmann::json::parse(reply->responseBody, nullptr, false);
        bool outOfOrder = answer.is_object() && answer.value("code", "") == UploadCode::kOutOfOrder;
        // A day that does not follow the server's last day of its campaign waits for the days
        // between, but only while one of them is still in the outbox (they are sent oldest
        // first): otherwise none can come, and the log would hold up every later one.
        if (v.outcome == DayLogUpload::Outcome::Retry && outOfOrder && !EarlierDayWaits(mark->id))
            v.outcome = DayLogUpload::Outcome::Refused;
        switch (v.outcome) {
            case DayLogUpload::Outcome::Taken:
                KeepCredential(endpoint, player, *reply);
                LogOutbox::Remove(mark->id);
                break;
            case DayLogUpload::Outcome::Refused:
                if (auto kept = LogOutbox::Reject(mark->id, v.why))
                    engine::Log::Warning("day log not taken: " + v.why + "; it is moved to " +
                                         *kept);
                break;
            case DayLogUpload::Outcome::Retry:
                // The server is not taking logs now: the rest of the round waits as well (but
                // for a day sent before the day it follows, which may well be next).
                if (!outOfOrder) S().round.clear();
                ReportOnce(reply->result == HttpResult::ConnectionError ? engine::LogLevel::Debug
                                                                        : engine::LogLevel::Warning,
                           "day log not delivered: " + v.why +
                               "; it stays in the outbox and is sent again with the next "
                               "day's log or at the next start");
                break;
        }
        mark.reset();
        StartNext();
        return false;
    });
}

void StartNext() {
    State& s = S();
    if (!engine::net::NetSystem::Current()) return;
    while (s.inFlight.size() < DayLogUpload::maxInFlight && !s.round.empty()) {
        long long id = s.round.front();
        s.round.pop_front();
        if (s.inFlight.count(id)) continue;
        for (const auto& e : LogOutbox::Entries())
            if (e.id == id) {
                SendEntry(e);
                break;
            }
    }
}

}  // namespace

DayLogUpload::Verdict DayLogUpload::Judge(const std::string& sentUrl, const HttpRequest& r) {
    using engine::net::UrlHost;
    if (r.result == HttpResult::ConnectionError || r.result == HttpResult::InProgress)
        return {Outcome::Retry, "no answer from " + sentUrl + " (" + r.error + ")"};
    std::string sentHost = UrlHost(sentUrl);
    std::string host = r.effectiveUrl.empty() ? sentHost : UrlHost(r.effectiveUrl);
    if (host != sentHost)
        return {Outcome::Retry, "the upload to " + sentHost + " was redirected to " + host +
                                    " (a network sign-in page?), which is not the game server"};
    std::string status = "HTTP " + std::to_string(r.status);
    if (r.status >= 200 && r.status < 300) {
        if (IsPage(r))
            return {Outcome::Retry, sentHost + " answered " + status +
                                        " with a web page instead of the game "
                                        "server's acknowledgement (a network sign-in page?)"};
        auto j = nlohmann::json::parse(r.responseBody, nullptr, false);
        if (j.is_object() && j.contains("ok") && j["ok"] == false)
            return {Outcome::Retry, sentHost + " answered " + status + " without taking it"};
        return {Outcome::Taken, ""};
    }
    auto j = nlohmann::json::parse(r.responseBody, nullptr, false);
    bool gameServer = r.status >= 400 && j.is_object() && j.contains("ok") && j["ok"] == false &&
                      j.contains("code") && j["code"].is_string();
    if (!gameServer)
        return {Outcome::Retry, status + " from " + sentUrl +
                                    ", which is not an answer of the "
                                    "game server (is apiEndpoint right?)"};
    std::string code = j["code"].get<std::string>();
    std::string error =
        j.contains("error") && j["error"].is_string() ? j["error"].get<std::string>() : code;
    std::string why =
        "the game server at " + sentHost + " answered " + status + ": " + error + " (" + code + ")";
    return {UploadCode::IsFinal(code) ? Outcome::Refused : Outcome::Retry, why};
}

void DayLogUpload::Send(const std::string& campaignJson) {
    std::string encrypted;
    try {
        encrypted = AES256().Encrypt(campaignJson, Config::encryptionKey());
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("day log: could not encipher the log: ") + e.what());
        return;
    }
    SendEncrypted(encrypted);
}

void DayLogUpload::SendEncrypted(const std::string& encryptedLog) {
    if (encryptedLog.empty()) return;
    std::pair<std::string, int> day{"", 0};
    try {
        day = CampaignDay(AES256().Decrypt(encryptedLog, Config::encryptionKey()));
    } catch (const std::exception&) {
        // Not enciphered with the game's passphrase: kept and sent as it is.
    }
    std::string error;
    LogOutbox::Add(encryptedLog, day.first, day.second, &error);
    if (!error.empty()) {
        ++S().unkept;
        engine::Log::Error("The day's log could not be kept in " + LogOutbox::FilePath() + ": " +
                           error +
                           ". It is sent now; if it does not reach the game server "
                           "before the game ends, the next start sends it from the saved "
                           "campaign. Free some space in the data folder.");
    }
    SendPending();
}

void DayLogUpload::SendPending() {
    State& s = S();
    s.round.clear();
    for (const auto& e : LogOutbox::Entries())
        if (!s.inFlight.count(e.id)) s.round.push_back(e.id);
    StartNext();
}

void DayLogUpload::SendPendingAtStart() {
    try {
        if (auto text = SaveLoad::LoadString(DO::kCampaignRecord)) {
            auto j = nlohmann::json::parse(*text, nullptr, false);
            auto [campaign, day] = CampaignDay(*text);
            bool finished = j.is_object() && j.contains("dayFinish") && j["dayFinish"] == true;
            if (finished && !campaign.empty() && !Known(campaign, day)) {
                engine::Log::Info("day log: the log of day " + std::to_string(day) +
                                  " of the saved campaign was not kept; it is sent again");
                LogOutbox::Add(AES256().Encrypt(*text, Config::encryptionKey()), campaign, day);
            }
        }
    } catch (const std::exception&) {
        // A campaign that cannot be read is reported where the game loads it.
    }
    SendPending();
}

std::size_t DayLogUpload::inFlight() {
    return S().inFlight.size();
}

std::size_t DayLogUpload::queued() {
    return S().round.size();
}

int DayLogUpload::unkeptLogs() {
    return S().unkept;
}

void DayLogUpload::Reset() {
    State& s = S();
    s.round.clear();
    s.reported.clear();
    s.unkept = 0;
}

}  // namespace deadlanes
