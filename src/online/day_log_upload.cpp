#include "online/day_log_upload.h"

#include <memory>
#include <set>

#include "data/aes256.h"
#include "data/config.h"
#include "engine/net/net_system.h"
#include "engine/platform/log.h"
#include "online/api.h"
#include "online/log_outbox.h"

namespace deadlanes {
namespace {

using engine::net::HttpResult;

std::set<long long>& InFlight() {
    static std::set<long long> ids;
    return ids;
}

// Marks an outbox entry as on its way for as long as its sequence lives: a sequence dropped
// with its world (quitting) frees the entry for the next start.
struct InFlightMark {
    long long id;
    explicit InFlightMark(long long i) : id(i) { InFlight().insert(id); }
    ~InFlightMark() { InFlight().erase(id); }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;
};

// What the server's answer means for the entry: taken, refused for good, or worth a retry.
enum class Outcome { Taken, Refused, Retry };

Outcome Judge(const Api::Request& r) {
    if (r.result() == HttpResult::Success) return Outcome::Taken;
    long s = r.status();
    if (r.result() == HttpResult::ProtocolError && s >= 400 && s < 500 && s != 408 && s != 429)
        return Outcome::Refused;
    return Outcome::Retry;
}

void SendEntry(long long id, const std::string& data) {
    auto* net = engine::net::NetSystem::Current();
    if (!net || InFlight().count(id)) return;
    auto mark = std::make_shared<InFlightMark>(id);
    auto request = Api::Post(DayLogUpload::path, data, nullptr);
    request->Step();
    net->Run([request, mark] {
        if (request->Step()) return true;
        switch (Judge(*request)) {
            case Outcome::Taken:
                LogOutbox::Remove(mark->id);
                break;
            case Outcome::Refused:
                engine::Log::Warning("day log refused by the server (HTTP " +
                                     std::to_string(request->status()) + "); it is dropped");
                LogOutbox::Remove(mark->id);
                break;
            case Outcome::Retry:
                break;  // stays in the outbox for the next start or day
        }
        return false;
    });
}

}  // namespace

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
    LogOutbox::Add(encryptedLog);
    SendPending();
}

void DayLogUpload::SendPending() {
    for (const auto& e : LogOutbox::Entries()) SendEntry(e.id, e.data);
}

std::size_t DayLogUpload::inFlight() {
    return InFlight().size();
}

}  // namespace deadlanes
