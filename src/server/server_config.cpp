/*
 * Fills a ServerConfig from a JSON settings file by way of one table, whose rows tie a key to a
 * pointer to the member it sets. LoadFile looks up the row for each key it finds and visits it
 * with Apply, where the pointer's type picks the check and the conversion. An empty text back
 * means success, anything else is the complaint. Values are stored one by one, so a failure part
 * way leaves the earlier ones set, and keys the file omits keep what they had.
 */
#include "server/server_config.h"

#include <fstream>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "data/config.h"
#include "engine/platform/spelling.h"

namespace deadlanes::server {
namespace {

// One key of the settings file: the field it sets and, for a whole number, its range.
struct Setting {
    const char* key;
    // The alternative held doubles as the setting's kind, so std::visit finds the right overload
    // of Apply without a separate tag.
    std::variant<std::string ServerConfig::*, int ServerConfig::*, std::size_t ServerConfig::*,
                 std::vector<std::string> ServerConfig::*>
        field;
    long long lo = 0, hi = 0;
};

constexpr long long kLeastForm = static_cast<long long>(UploadCode::kMaxFormBytes);

// A new setting needs a row here, or LoadFile refuses its key as unknown. UnknownKeyLine lists the
// keys in this order. The LL matters in 64LL << 30: the result, 68719476736, does not fit a 32-bit
// int.
const Setting kSettings[] = {
    {"encryptionKey", &ServerConfig::encryptionKey},
    {"bind", &ServerConfig::bind},
    {"port", &ServerConfig::port, 1, 65535},
    {"db", &ServerConfig::sqliteFile},
    {"postgres", &ServerConfig::postgres},
    {"maxRows", &ServerConfig::maxRows, 1, 10000},
    {"maxRequestBytes", &ServerConfig::maxRequestBytes, kLeastForm, 256LL << 20},
    {"defaultCountry", &ServerConfig::defaultCountry},
    {"countryHeader", &ServerConfig::countryHeader},
    {"threads", &ServerConfig::threads, 1, 256},
    {"workers", &ServerConfig::workers, 1, 1024},
    {"readTimeoutSeconds", &ServerConfig::readTimeoutSeconds, 1, 600},
    {"requestTimeoutSeconds", &ServerConfig::requestTimeoutSeconds, 1, 3600},
    {"maxConnections", &ServerConfig::maxConnections, 1, 1000000},
    {"maxConnectionsPerAddress", &ServerConfig::maxConnectionsPerAddress, 0, 1000000},
    {"maxHeaderBytes", &ServerConfig::maxHeaderBytes, 1024, 1 << 20},
    {"maxHeaders", &ServerConfig::maxHeaders, 8, 10000},
    {"maxBodyMemoryBytes", &ServerConfig::maxBodyMemoryBytes, kLeastForm, 64LL << 30},
    {"stopSeconds", &ServerConfig::stopSeconds, 0, 600},
    {"accessLog", &ServerConfig::accessLog},
    {"postgresConnections", &ServerConfig::postgresConnections, 1, 1000},
    {"postgresTimeoutMs", &ServerConfig::postgresTimeoutMs, 100, 600000},
    {"trustedProxies", &ServerConfig::trustedProxies},
    {"playerUploadBurst", &ServerConfig::playerUploadBurst, 0, 1000000},
    {"playerUploadsPerHour", &ServerConfig::playerUploadsPerHour, 1, 100000000},
    {"addressUploadBurst", &ServerConfig::addressUploadBurst, 0, 1000000},
    {"addressUploadsPerHour", &ServerConfig::addressUploadsPerHour, 1, 100000000},
};

// Sets the setting's field from the value; else "" and the line that says what was expected.
struct Apply {
    const Setting& s;
    const nlohmann::json& value;
    ServerConfig& config;
    // Starts each complaint with the quoted key, such as "port": and is built from the setting,
    // which must therefore be declared before it.
    std::string key = std::string("\"") + s.key + "\": ";

    std::string operator()(std::string ServerConfig::*f) const {
        if (!value.is_string()) return key + "expected a text";
        config.*f = value.get<std::string>();
        return "";
    }
    std::string operator()(std::vector<std::string> ServerConfig::*f) const {
        const std::string expected = key + "expected a list of addresses";
        if (!value.is_array()) return expected;
        std::vector<std::string> list;
        for (const auto& a : value) {
            if (!a.is_string() || a.get<std::string>().empty()) return expected;
            list.push_back(a.get<std::string>());
        }
        // Stored once the whole list has passed, so one bad entry leaves the old list in place. An
        // empty list passes and clears it.
        config.*f = std::move(list);
        return "";
    }
    template <class Whole>
    std::string operator()(Whole ServerConfig::*f) const {
        // 8420 passes the first test, while 8420.0 and "8420" do not. A number above the signed
        // range turns negative in get, as 18446744073709551615 becomes -1, and falls below lo,
        // which is at least 0 in each whole-number row.
        if (!value.is_number_integer() || value.get<long long>() < s.lo ||
            value.get<long long>() > s.hi)
            return key + "expected a whole number from " + std::to_string(s.lo) + " to " +
                   std::to_string(s.hi);
        config.*f = static_cast<Whole>(value.get<long long>());
        return "";
    }
};

std::string UnknownKeyLine(const std::string& key) {
    std::vector<std::string> known;
    for (const Setting& s : kSettings) known.emplace_back(s.key);
    std::string line = "unknown setting \"" + key + "\"";
    if (std::string best = engine::ClosestName(key, known); !best.empty())
        line += " (did you mean \"" + best + "\"?)";
    line += "; known:";
    for (size_t i = 0; i < known.size(); ++i) line += (i ? ", " : " ") + known[i];
    return line;
}

}  // namespace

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
        // The last argument allows comments in the file. The one before keeps exceptions on, which
        // the catch below relies on. An empty file also ends there.
        j = nlohmann::json::parse(text.str(), nullptr, true, true);
    } catch (const nlohmann::json::parse_error& e) {
        return fail(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) return fail("expected one JSON object of settings");
    // The parsed object is a sorted map, so keys come in alphabetical order, not in that of the
    // file, and the first mistake told follows that order.
    for (const auto& item : j.items()) {
        const Setting* setting = nullptr;
        for (const Setting& s : kSettings)
            if (item.key() == s.key) setting = &s;
        if (!setting) return fail(UnknownKeyLine(item.key()));
        if (std::string why = std::visit(Apply{*setting, item.value(), *this}, setting->field);
            !why.empty())
            return fail(why);
    }
    // Apply takes an empty text for any text setting, so the passphrase is checked here, on its
    // final value.
    if (encryptionKey.empty()) return fail("\"encryptionKey\": must not be empty");
    return true;
}

}  // namespace deadlanes::server
