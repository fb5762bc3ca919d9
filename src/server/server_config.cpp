#include "server/server_config.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "data/config.h"

namespace deadlanes::server {

ServerConfig::ServerConfig() : encryptionKey(Config::kDefaultEncryptionKey) {}

bool ServerConfig::LoadFile(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot be read (does it exist?)");
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.str(), nullptr, true, true);
    } catch (const nlohmann::json::parse_error& e) {
        return fail(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) return fail("expected one JSON object of settings");
    for (auto& item : j.items()) {
        const std::string key = item.key();
        const nlohmann::json& value = item.value();
        auto text_ = [&](std::string& out) {
            if (!value.is_string()) return fail("\"" + key + "\": expected a text");
            out = value.get<std::string>();
            return true;
        };
        auto whole = [&](long long lo, long long hi, long long& out) {
            if (!value.is_number_integer() || value.get<long long>() < lo ||
                value.get<long long>() > hi)
                return fail("\"" + key + "\": expected a whole number from " + std::to_string(lo) +
                            " to " + std::to_string(hi));
            out = value.get<long long>();
            return true;
        };
        long long n = 0;
        bool ok = true;
        if (key == "encryptionKey") {
            ok = text_(encryptionKey);
            if (ok && encryptionKey.empty()) return fail("\"encryptionKey\": must not be empty");
        } else if (key == "bind") {
            ok = text_(bind);
        } else if (key == "port") {
            if ((ok = whole(1, 65535, n))) port = static_cast<int>(n);
        } else if (key == "db") {
            ok = text_(sqliteFile);
        } else if (key == "postgres") {
            ok = text_(postgres);
        } else if (key == "maxRows") {
            if ((ok = whole(1, 10000, n))) maxRows = static_cast<int>(n);
        } else if (key == "maxRequestBytes") {
            if ((ok = whole(static_cast<long long>(UploadCode::kMaxFormBytes), 256LL << 20, n)))
                maxRequestBytes = static_cast<std::size_t>(n);
        } else if (key == "defaultCountry") {
            ok = text_(defaultCountry);
        } else if (key == "countryHeader") {
            ok = text_(countryHeader);
        } else if (key == "threads") {
            if ((ok = whole(1, 256, n))) threads = static_cast<int>(n);
        } else if (key == "workers") {
            if ((ok = whole(1, 1024, n))) workers = static_cast<int>(n);
        } else if (key == "readTimeoutSeconds") {
            if ((ok = whole(1, 600, n))) readTimeoutSeconds = static_cast<int>(n);
        } else if (key == "requestTimeoutSeconds") {
            if ((ok = whole(1, 3600, n))) requestTimeoutSeconds = static_cast<int>(n);
        } else if (key == "maxConnections") {
            if ((ok = whole(1, 1000000, n))) maxConnections = static_cast<int>(n);
        } else if (key == "maxConnectionsPerAddress") {
            if ((ok = whole(0, 1000000, n))) maxConnectionsPerAddress = static_cast<int>(n);
        } else if (key == "maxHeaderBytes") {
            if ((ok = whole(1024, 1 << 20, n))) maxHeaderBytes = static_cast<std::size_t>(n);
        } else if (key == "maxHeaders") {
            if ((ok = whole(8, 10000, n))) maxHeaders = static_cast<int>(n);
        } else if (key == "maxBodyMemoryBytes") {
            if ((ok = whole(static_cast<long long>(UploadCode::kMaxFormBytes), 64LL << 30, n)))
                maxBodyMemoryBytes = static_cast<std::size_t>(n);
        } else if (key == "trustedProxies") {
            if (!value.is_array()) return fail("\"trustedProxies\": expected a list of addresses");
            trustedProxies.clear();
            for (const auto& a : value) {
                if (!a.is_string() || a.get<std::string>().empty())
                    return fail("\"trustedProxies\": expected a list of addresses");
                trustedProxies.push_back(a.get<std::string>());
            }
        } else if (key == "accessLog") {
            ok = text_(accessLog);
        } else if (key == "postgresConnections") {
            if ((ok = whole(1, 1000, n))) postgresConnections = static_cast<int>(n);
        } else if (key == "postgresTimeoutMs") {
            if ((ok = whole(100, 600000, n))) postgresTimeoutMs = static_cast<int>(n);
        } else if (key == "stopSeconds") {
            if ((ok = whole(0, 600, n))) stopSeconds = static_cast<int>(n);
        } else {
            return fail("unknown setting \"" + key +
                        "\" (known: encryptionKey, bind, port, db, postgres, maxRows, "
                        "maxRequestBytes, defaultCountry, countryHeader, threads, workers, "
                        "readTimeoutSeconds, requestTimeoutSeconds, maxConnections, "
                        "maxConnectionsPerAddress, maxHeaderBytes, maxHeaders, "
                        "maxBodyMemoryBytes, stopSeconds, accessLog, postgresConnections, "
                        "postgresTimeoutMs, "
                        "trustedProxies)");
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace deadlanes::server
