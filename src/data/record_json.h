#pragma once
// JSON form of the records, shared by the record sources in this folder only (keeps nlohmann
// out of the headers the rest of the game includes). Writing follows a record's Fields() order;
// reading matches members by name, keeps defaults for missing ones, ignores unknown ones and
// rejects a member of the wrong kind with a RecordError naming it.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/data_error.h"
#include "data/stage_item.h"
#include "engine/core/math.h"

namespace deadlanes::record_json {

using Json = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float (-1.2f is written -1.2,
// not -1.2000000476837158). Non-finite values have no JSON form; they are written as null.
inline Json FloatValue(float f) {
    if (!std::isfinite(f)) return nullptr;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

inline Json ToValue(bool v) {
    return v;
}
inline Json ToValue(int v) {
    return v;
}
inline Json ToValue(float v) {
    return FloatValue(v);
}
inline Json ToValue(const std::string& v) {
    return v;
}
inline Json ToValue(const std::vector<std::string>& v) {
    return Json(v);
}
inline Json ToValue(const engine::Vec2& v) {
    Json j = Json::object();
    j["x"] = FloatValue(v.x);
    j["y"] = FloatValue(v.y);
    return j;
}
inline Json ToValue(const StageItem& item);
inline Json ToValue(const std::vector<StageItem>& items) {
    Json j = Json::array();
    for (const auto& i : items) j.push_back(ToValue(i));
    return j;
}

struct Writer {
    Json out = Json::object();
    template <class T>
    void operator()(const char* name, const T& value) {
        out[name] = ToValue(value);
    }
};

template <class R>
Json ToObject(const R& record) {
    Writer w;
    R::Fields(record, w);
    return std::move(w.out);
}

inline Json ToValue(const StageItem& item) {
    return ToObject(item);
}

inline std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

[[noreturn]] inline void Fail(const std::string& path, const char* expected) {
    throw RecordError("member \"" + path + "\": expected " + expected);
}

// Readers: `path` names the member in error messages ("stageItems[2].pos.x").
inline void Read(const Json& j, const std::string& path, bool& v) {
    if (!j.is_boolean()) Fail(path, "true or false");
    v = j.get<bool>();
}
inline void Read(const Json& j, const std::string& path, int& v) {
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        auto n = j.get<std::int64_t>();
        if (n < INT_MIN || n > INT_MAX) Fail(path, "a whole number in the range of int");
        v = static_cast<int>(n);
        return;
    }
    if (j.is_number_unsigned()) {
        auto n = j.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT_MAX))
            Fail(path, "a whole number in the range of int");
        v = static_cast<int>(n);
        return;
    }
    if (j.is_number_float()) {
        // Other writers may put a whole number as 3.0.
        double d = j.get<double>();
        if (d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
            v = static_cast<int>(d);
            return;
        }
    }
    Fail(path, "a whole number");
}
inline void Read(const Json& j, const std::string& path, float& v) {
    if (j.is_null()) return;  // how a non-finite value was written: keep the default
    if (!j.is_number()) Fail(path, "a number");
    double d = j.get<double>();
    if (!(std::fabs(d) <= FLT_MAX)) Fail(path, "a number in the range of float");
    v = static_cast<float>(d);
}
inline void Read(const Json& j, const std::string& path, std::string& v) {
    if (j.is_null()) {  // an absent string
        v.clear();
        return;
    }
    if (!j.is_string()) Fail(path, "a string");
    v = j.get<std::string>();
}
inline void Read(const Json& j, const std::string& path, std::vector<std::string>& v) {
    if (j.is_null()) {
        v.clear();
        return;
    }
    if (!j.is_array()) Fail(path, "an array of strings");
    std::vector<std::string> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string()) Fail(path + "[" + std::to_string(i) + "]", "a string");
        out.push_back(j[i].get<std::string>());
    }
    v = std::move(out);
}

template <class R>
void ReadObject(const Json& j, const std::string& path, R& record);

inline void Read(const Json& j, const std::string& path, engine::Vec2& v) {
    if (!j.is_object()) Fail(path, "an object with members \"x\" and \"y\"");
    if (auto it = j.find("x"); it != j.end()) Read(*it, path + ".x", v.x);
    if (auto it = j.find("y"); it != j.end()) Read(*it, path + ".y", v.y);
}
inline void Read(const Json& j, const std::string& path, StageItem& v) {
    ReadObject(j, path, v);
}
inline void Read(const Json& j, const std::string& path, std::vector<StageItem>& v) {
    if (j.is_null()) {
        v.clear();
        return;
    }
    if (!j.is_array()) Fail(path, "an array of objects");
    std::vector<StageItem> out(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
        Read(j[i], path + "[" + std::to_string(i) + "]", out[i]);
    v = std::move(out);
}

struct Reader {
    const Json& in;
    const std::string& prefix;
    template <class T>
    void operator()(const char* name, T& value) {
        auto it = in.find(name);
        if (it == in.end()) return;
        Read(*it, prefix.empty() ? std::string(name) : prefix + "." + name, value);
    }
};

template <class R>
void ReadObject(const Json& j, const std::string& path, R& record) {
    if (!j.is_object()) Fail(path, "an object");
    Reader r{j, path};
    R::Fields(record, r);
}

struct NameCollector {
    std::vector<std::string> out;
    template <class T>
    void operator()(const char* name, const T&) {
        out.emplace_back(name);
    }
};

// The names of a record's members, in the order they are written.
template <class R>
std::vector<std::string> MemberNames(const R& record) {
    NameCollector names;
    R::Fields(record, names);
    return std::move(names.out);
}

// nullopt when the text is empty (white space only) or JSON null; the record otherwise.
// `what` names the record in error messages. `present`, when given, receives the names of the
// object's members as they stand in the text (known to the record or not).
// `record` is the fresh record whose values the missing members keep.
template <class R>
std::optional<R> Parse(const std::string& text, const char* what, R record,
                       std::vector<std::string>* present = nullptr) {
    if (present) present->clear();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {
        throw RecordError(std::string(what) + " is not valid JSON: " + e.what());
    }
    if (j.is_null()) return std::nullopt;
    if (!j.is_object()) throw RecordError(std::string(what) + " is not a JSON object");
    if (present)
        for (const auto& [key, value] : j.items()) present->push_back(key);
    try {
        ReadObject(j, "", record);
    } catch (const RecordError& e) {
        throw RecordError(std::string(what) + ": " + e.what());
    }
    return record;
}

}  // namespace deadlanes::record_json
