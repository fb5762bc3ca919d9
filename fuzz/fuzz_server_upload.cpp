// The game server's upload handler on outside input: a raw form body, or (first byte odd) a
// text enciphered with the server's passphrase so the campaign check itself is reached. It must
// never crash, answer only with its known statuses, and always explain itself in JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "data/aes256.h"
#include "data/config.h"
#include "server/game_server.h"
#include "server/sqlite_store.h"

namespace {

std::string Escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace deadlanes::server;
    static SqliteStore store(":memory:");
    static GameServer server(
        [] {
            ServerConfig c;
            c.maxRequestBytes = 64 * 1024;
            return c;
        }(),
        store);
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string body = data[0] & 1 ? "data=" + Escape(deadlanes::AES256().Encrypt(
                                                   rest, deadlanes::Config::kDefaultEncryptionKey))
                                   : rest;
    Reply r = server.AddLog(body, "application/x-www-form-urlencoded", "");
    // Taken, malformed, too large, not this player's, too many, out of order, implausible.
    switch (r.status) {
        case 200:
        case 400:
        case 403:
        case 409:
        case 413:
        case 422:
        case 429:
            break;
        default:
            std::abort();
    }
    auto j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.contains("ok")) std::abort();
    if (r.status == 200 && server.GetRanking("").status != 200) std::abort();
    return 0;
}
