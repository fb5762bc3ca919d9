/*
 * Turns a recorded run into one compressed byte string and back, and tells whether a replay fits
 * the running game. On the way out ReplayFrameWriter packs the frames, folding idle ones into
 * runs; WriteReplay puts a length and a JSON header before them, compresses the whole and sets the
 * magic, the format and two sizes in front. On the way in Read undoes this in reverse and stops
 * with a reason at the first thing that does not fit. A header step above 0 means a fixed time
 * step, and both directions must agree on it, since it decides whether frames carry their own
 * time. WriteEvent with ReadEvent, and EncodeFrame with DecodeFrames, are pairs that must change
 * together.
 */
#include "replay/replay_file.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace deadlanes {
namespace {

// The frames, one after another:
//   tag byte: bit 0 a time step follows (float, 4 bytes), bit 1 a screen size follows (two
//   varints), bit 2 events follow (a varint count, then each event), bit 4 web transfers'
//   outcomes follow (a varint count, then each: a varint number, the result byte, a zig-zag
//   status and four texts: body, content type, address, error); tag 8 is a run of frames with
//   nothing of their own (a varint count follows).
//   event: its type (one byte), then by type: keys a varint code; the pointer and the scroll two
//   floats; a mouse or pad button a varint code and a byte; text a varint length and the bytes;
//   a finger a zig-zag varint id, two floats and the phase byte; a pad's connection a byte; a
//   pad axis a varint code and a float; the low-memory notice nothing.
constexpr char kMagic[8] = {'D', 'L', 'R', 'E', 'P', 'L', 'A', 'Y'};
// Payload accepts this exact number alone, so a change to the layout of the header or the frames
// needs a new one.
constexpr uint32_t kFormat = 1;
// Magic, format, unpacked size and packed size: the format sits at byte 8, the sizes at 12 and 16,
// and the compressed data starts at 20.
constexpr size_t kPrefix = 8 + 4 + 4 + 4;
// More than any run writes (a day is some tens of kilobytes): a larger claim is damage.
constexpr uint32_t kMaxPayload = 512u << 20;
// The most frames a replay holds: 39 hours at 60 frames a second (a thousand days of the bot
// are some six million).
constexpr size_t kMaxFrames = size_t{1} << 23;
// These combine in one tag byte, except kEmptyRun, which stands alone and is compared as a whole
// byte.
constexpr uint8_t kHasDt = 1, kHasSize = 2, kHasEvents = 4, kEmptyRun = 8, kHasNet = 16;

using Type = engine::InputEvent::Type;

// Lowest byte first, by shifts, so the bytes are the same whatever the machine's own order:
// 0x01020304 is written 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
// The caller must have checked that four bytes exist at this place. The inner cast to uint8_t
// keeps a byte of 0x80 or more from spreading its sign over the higher bits.
uint32_t GetU32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return v;
}

struct Writer {
    std::string out;
    void Byte(uint8_t b) { out += static_cast<char>(b); }
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02,
    // and anything below 128 takes one byte.
    void Var(uint64_t v) {
        while (v >= 0x80) {
            Byte(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<uint8_t>(v));
    }
    // Zig-zag moves the sign into the lowest bit so that small negative numbers stay short: 0, -1,
    // 1, -2 become 0, 1, 2, 3.
    void Signed(int64_t v) {
        Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
    }
    // The bits are copied, not converted, so playback gets exactly the value that was recorded.
    void Float(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutU32(out, bits);
    }
};

// A cursor over bytes it does not own: the string must outlive it. Once ok turns false no method
// here sets it back, so a caller may read several fields and test ok once at the end; failed reads
// give 0 meanwhile.
struct Reader {
    const std::string& in;
    size_t at;
    bool ok = true;
    size_t left() const { return at <= in.size() ? in.size() - at : 0; }
    uint8_t Byte() {
        if (at >= in.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(in[at++]);
    }
    // Takes at most ten bytes (shifts 0 to 63). If the tenth still says that more follow, the
    // number is damaged and the read fails.
    uint64_t Var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = Byte();
            if (!ok) return 0;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    // Undoes the zig-zag: 3 has its low bit set, so it is 1 xor -1, which is -2.
    int64_t Signed() {
        uint64_t v = Var();
        return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
    }
    // A whole number that must lie in [0, limit).
    int Code(int limit) {
        // Compared as 64 bits before the cast, so a huge number cannot wrap into the range.
        uint64_t v = Var();
        if (v >= static_cast<uint64_t>(limit)) ok = false;
        return ok ? static_cast<int>(v) : 0;
    }
    float Float() {
        if (left() < 4) {
            ok = false;
            return 0;
        }
        uint32_t bits = GetU32(in, at);
        at += 4;
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

// The Count values serve as exclusive limits when codes are read. The codes are stored as plain
// numbers, so reordering these enums changes what existing replays mean.
constexpr int kKeys = static_cast<int>(engine::Key::Count);
constexpr int kPadButtons = static_cast<int>(engine::GamepadButton::Count);
constexpr int kPadAxes = static_cast<int>(engine::GamepadAxis::Count);

// Writes the type and then just the fields that type needs. ReadEvent must take the same fields in
// the same order, as no length is stored by which an event could be skipped.
void WriteEvent(Writer& w, const engine::InputEvent& e) {
    w.Byte(static_cast<uint8_t>(e.type));
    switch (e.type) {
        case Type::KeyDown:
        case Type::KeyUp:
        case Type::KeyRepeat:
            w.Var(static_cast<uint64_t>(e.code));
            break;
        case Type::MouseMove:
        case Type::Scroll:
            w.Float(e.position.x);
            w.Float(e.position.y);
            break;
        case Type::MouseButton:
        case Type::PadButton:
            w.Var(static_cast<uint64_t>(e.code));
            w.Byte(e.down ? 1 : 0);
            break;
        case Type::Text:
            w.Var(e.text.size());
            w.out += e.text;
            break;
        case Type::Touch:
            // Signed, as ReadEvent takes any 32-bit finger id, negative ones included.
            w.Signed(e.code);
            w.Float(e.position.x);
            w.Float(e.position.y);
            w.Byte(static_cast<uint8_t>(e.phase));
            break;
        case Type::PadConnected:
            w.Byte(e.down ? 1 : 0);
            break;
        case Type::PadAxis:
            w.Var(static_cast<uint64_t>(e.code));
            w.Float(e.value);
            break;
        case Type::LowMemory:
        case Type::Count:
            break;
    }
}

// Fills e from the reader and returns false on damage, in which case e may be half filled and
// should not be used.
bool ReadEvent(Reader& r, engine::InputEvent& e) {
    uint8_t type = r.Byte();
    if (!r.ok || type >= static_cast<uint8_t>(Type::Count)) return false;
    // Starts from the defaults, so fields that this type does not store hold no leftovers.
    e = engine::InputEvent{};
    e.type = static_cast<Type>(type);
    switch (e.type) {
        case Type::KeyDown:
        case Type::KeyUp:
        case Type::KeyRepeat:
            e.code = r.Code(kKeys);
            // Not stored for keys but derived from the type: a repeat counts as down.
            e.down = e.type != Type::KeyUp;
            // Code also gives 0 for a failed or out-of-range read, so those end here too.
            if (e.code == 0) return false;  // no key
            break;
        case Type::MouseMove:
        case Type::Scroll:
            e.position.x = r.Float();
            e.position.y = r.Float();
            break;
        case Type::MouseButton:
        case Type::PadButton:
            // Mouse buttons are 0 to 2; pad buttons go up to the enum's Count.
            e.code = r.Code(e.type == Type::MouseButton ? 3 : kPadButtons);
            e.down = r.Byte() != 0;
            break;
        case Type::Text: {
            uint64_t n = r.Var();
            // The length is tested against what is left before anything is copied, so a damaged
            // length cannot ask for a huge text.
            if (!r.ok || n > r.left()) return false;
            e.text = r.in.substr(r.at, n);
            r.at += n;
            break;
        }
        case Type::Touch: {
            int64_t id = r.Signed();
            // Tested while still 64 bits wide, because the cast to int below would hide an id that
            // does not fit.
            if (id < INT32_MIN || id > INT32_MAX) return false;
            e.code = static_cast<int>(id);
            e.position.x = r.Float();
            e.position.y = r.Float();
            uint8_t phase = r.Byte();
            if (phase > static_cast<uint8_t>(engine::TouchPhase::Canceled)) return false;
            e.phase = static_cast<engine::TouchPhase>(phase);
            break;
        }
        case Type::PadConnected:
            e.down = r.Byte() != 0;
            break;
        case Type::PadAxis:
            e.code = r.Code(kPadAxes);
            e.value = r.Float();
            break;
        case Type::LowMemory:
        case Type::Count:
            break;
    }
    // Most reads above do not look at ok themselves; a failure in one of them surfaces here.
    return r.ok;
}

// Pads to 16 digits, so the buffer needs 17 bytes with the closing zero: 255 becomes
// 00000000000000ff.
std::string Hex(uint64_t v) {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
    return b;
}

// Takes 1 to 16 digits in either case, as 16 are what 64 bits hold: "1f" gives 1 * 16 + 15 = 31.
// Any other character gives nullopt.
std::optional<uint64_t> FromHex(const std::string& s) {
    if (s.empty() || s.size() > 16) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    return v;
}

// HeaderFrom requires each member written here, so a new one must be added to both, and replays
// made before it would then be refused.
nlohmann::json HeaderJson(const ReplayHeader& h) {
    nlohmann::json j;
    j["version"] = h.version;
    j["content"] = h.contentHash;
    j["seed"] = h.seed;
    j["step"] = h.step;
    j["width"] = h.width;
    j["height"] = h.height;
    j["scene"] = h.scene;
    j["seedGiven"] = h.seedGiven;
    j["autoplay"] = h.autoplay;
    j["days"] = h.days;
    j["seconds"] = h.seconds;
    j["files"] = h.files;
    j["recordedAt"] = h.recordedAt;
    j["dayReached"] = h.dayReached;
    j["income"] = h.income;
    j["daysPlayed"] = h.daysPlayed;
    // Made an object at once: with no hashes a plain json value would be written as null, which
    // HeaderFrom refuses.
    nlohmann::json hashes = nlohmann::json::object();
    for (auto& [frame, hash] : h.hashes) hashes[std::to_string(frame)] = Hex(hash);
    j["hashes"] = hashes;
    return j;
}

// The header's members, each checked for its kind; false (and the member's name) on the first
// that is wrong.
bool HeaderFrom(const nlohmann::json& j, ReplayHeader& h, std::string& bad) {
    if (!j.is_object()) {
        bad = "the header is not a JSON object";
        return false;
    }
    auto str = [&](const char* name, std::string& into) {
        auto it = j.find(name);
        // The comma stores the member's name in bad and then yields false.
        if (it == j.end() || !it->is_string()) return bad = name, false;
        into = it->get<std::string>();
        return true;
    };
    // The JSON library keeps parsed numbers without a minus sign as unsigned, and that branch
    // tests max alone. So min only matters for negative numbers, and each min passed must be 0 or
    // less.
    auto whole = [&](const char* name, auto& into, long long min, long long max) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_number_integer()) return bad = name, false;
        if (it->is_number_unsigned()) {
            auto v = it->get<unsigned long long>();
            if (v > static_cast<unsigned long long>(max)) return bad = name, false;
            into = static_cast<std::remove_reference_t<decltype(into)>>(v);
            return true;
        }
        long long v = it->get<long long>();
        if (v < min || v > max) return bad = name, false;
        into = static_cast<std::remove_reference_t<decltype(into)>>(v);
        return true;
    };
    auto real = [&](const char* name, auto& into) {
        auto it = j.find(name);
        if (it == j.end() || !it->is_number()) return bad = name, false;
        into = static_cast<std::remove_reference_t<decltype(into)>>(it->get<double>());
        return true;
    };
    // The chain stops at the first member that fails, so bad names that one and the later members
    // of h stay unread.
    if (!str("version", h.version) || !str("content", h.contentHash) || !str("scene", h.scene) ||
        !str("recordedAt", h.recordedAt) || !real("step", h.step) || !real("seconds", h.seconds) ||
        !whole("width", h.width, 0, 1 << 16) || !whole("height", h.height, 0, 1 << 16) ||
        !whole("days", h.days, 0, 1 << 20) || !whole("dayReached", h.dayReached, 0, INT32_MAX) ||
        !whole("income", h.income, INT32_MIN, INT32_MAX) ||
        !whole("daysPlayed", h.daysPlayed, 0, INT32_MAX))
        return false;
    auto seed = j.find("seed");
    if (seed == j.end() || !seed->is_number_unsigned()) return bad = "seed", false;
    h.seed = seed->get<uint64_t>();
    auto autoplay = j.find("autoplay");
    if (autoplay == j.end() || !autoplay->is_boolean()) return bad = "autoplay", false;
    h.autoplay = autoplay->get<bool>();
    auto given = j.find("seedGiven");
    if (given == j.end() || !given->is_boolean()) return bad = "seedGiven", false;
    h.seedGiven = given->get<bool>();
    // Written as a negated range so that a value that is not a number fails as well. A step of 0
    // is allowed and means each frame brings its own time.
    if (!(h.step >= 0 && h.step <= 1)) return bad = "step", false;
    auto files = j.find("files");
    if (files == j.end() || !files->is_object()) return bad = "files", false;
    for (auto it = files->begin(); it != files->end(); ++it) {
        // Plain file names only: a player of the replay writes them into a folder of its own.
        const std::string& name = it.key();
        if (!it->is_string() || name.empty() || name == "." || name == ".." ||
            name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos)
            return bad = "files", false;
        h.files[name] = it->get<std::string>();
    }
    auto hashes = j.find("hashes");
    if (hashes == j.end() || !hashes->is_object()) return bad = "hashes", false;
    for (auto it = hashes->begin(); it != hashes->end(); ++it) {
        char* end = nullptr;
        // The key must be a number to its last character, so "120x" is refused. An empty key needs
        // its own test, since there the end pointer also rests on the closing zero. Frames count
        // from 1.
        long frame = std::strtol(it.key().c_str(), &end, 10);
        std::optional<uint64_t> v =
            it->is_string() ? FromHex(it->get<std::string>()) : std::nullopt;
        if (it.key().empty() || *end != '\0' || frame < 1 || !v) return bad = "hashes", false;
        h.hashes[frame] = *v;
    }
    return true;
}

void PutText(Writer& w, const std::string& t) {
    w.Var(t.size());
    w.out += t;
}

// Unlike the text case in ReadEvent, a bad length also clears r.ok, so the reader itself remembers
// the failure.
bool GetText(Reader& r, std::string& t) {
    uint64_t n = r.Var();
    if (!r.ok || n > r.left()) return r.ok = false;
    t = r.in.substr(r.at, n);
    r.at += n;
    return true;
}

// The tag tells which parts follow, in the order time, size, events, transfers. At a fixed step a
// frame holding only a key press gets tag 4, a count of 1 and the event. A frame with nothing of
// its own would get tag 0, which DecodeFrames refuses, so Add must turn such frames into runs
// first.
void EncodeFrame(Writer& w, const ReplayFrame& f, bool fixedStep) {
    // A size counts only when both sides are above 0; Add tests the same condition, and the two
    // must stay alike.
    const bool size = f.width > 0 && f.height > 0;
    uint8_t tag =
        static_cast<uint8_t>((fixedStep ? 0 : kHasDt) | (size ? kHasSize : 0) |
                             (f.events.empty() ? 0 : kHasEvents) | (f.net.empty() ? 0 : kHasNet));
    w.Byte(tag);
    if (tag & kHasDt) w.Float(f.dt);
    if (size) {
        w.Var(static_cast<uint64_t>(f.width));
        w.Var(static_cast<uint64_t>(f.height));
    }
    if (tag & kHasEvents) {
        w.Var(f.events.size());
        for (const auto& e : f.events) WriteEvent(w, e);
    }
    if (tag & kHasNet) {
        w.Var(f.net.size());
        for (const auto& o : f.net) {
            w.Var(o.serial);
            w.Byte(static_cast<uint8_t>(o.result));
            w.Signed(o.status);
            PutText(w, o.body);
            PutText(w, o.contentType);
            PutText(w, o.effectiveUrl);
            PutText(w, o.error);
        }
    }
}

// n must be at least 1, since the decoder takes a run of none as damage.
void EmptyRun(Writer& w, uint64_t n) {
    w.Byte(kEmptyRun);
    w.Var(n);
}

// With frames null it goes through and checks the same bytes but keeps nothing. On failure bad
// names the part and its place, counted from the start of the unpacked payload.
bool DecodeFrames(Reader& r, std::vector<ReplayFrame>* frames, float step, std::string& bad) {
    const bool fixedStep = step > 0;
    size_t count = 0;
    while (r.left() > 0) {
        size_t at = r.at;
        uint8_t tag = r.Byte();
        if (tag == kEmptyRun) {
            uint64_t n = r.Var();
            // An empty frame costs nothing on disk, but each is a frame to play: more than a
            // replay holds is damage.
            if (!r.ok || n == 0 || n > kMaxFrames || count + n > kMaxFrames || !fixedStep) {
                bad = "a run of empty frames at byte " + std::to_string(at);
                return false;
            }
            // n was held to kMaxFrames before the sum was tested, so the addition cannot wrap.
            count += n;
            if (frames) frames->resize(frames->size() + n, ReplayFrame{step, 0, 0, {}, {}});
            continue;
        }
        // Refuses an empty tag, unknown bits, and a time bit that disagrees with the header: at a
        // fixed step tag 4 passes and 5 does not, while at step 0 it is the other way round.
        if (tag == 0 || (tag & ~(kHasDt | kHasSize | kHasEvents | kHasNet)) != 0 ||
            ((tag & kHasDt) != 0) == fixedStep) {
            bad = "a frame's tag at byte " + std::to_string(at);
            return false;
        }
        ReplayFrame f;
        f.dt = step;
        if (tag & kHasDt) {
            f.dt = r.Float();
            // The negated range also refuses a time that is not a number.
            if (r.ok && !(f.dt >= 0 && f.dt <= 10)) r.ok = false;
        }
        if (tag & kHasSize) {
            f.width = r.Code(1 << 16);
            f.height = r.Code(1 << 16);
            if (r.ok && (f.width == 0 || f.height == 0)) r.ok = false;
        }
        if (tag & kHasEvents) {
            uint64_t n = r.Var();
            // An event takes at least one byte, so a count above the bytes left must be wrong.
            // Testing it before the resize keeps a damaged count from claiming memory. Zero is
            // refused because the encoder leaves the bit clear when there are no events.
            if (!r.ok || n == 0 || n > r.left()) {
                bad = "a frame's event count at byte " + std::to_string(at);
                return false;
            }
            f.events.resize(n);
            for (auto& e : f.events)
                if (!ReadEvent(r, e)) {
                    bad = "an event of the frame at byte " + std::to_string(at);
                    return false;
                }
        }
        if (tag & kHasNet) {
            uint64_t n = r.Var();
            if (!r.ok || n == 0 || n > r.left()) {
                bad = "a frame's count of web transfers at byte " + std::to_string(at);
                return false;
            }
            f.net.resize(n);
            for (auto& o : f.net) {
                o.serial = r.Var();
                uint8_t result = r.Byte();
                // Only marks the failure; the test of r.ok a few lines down refuses the transfer
                // before the cast value is used.
                if (result > static_cast<uint8_t>(engine::net::HttpResult::ProtocolError))
                    r.ok = false;
                o.result = static_cast<engine::net::HttpResult>(result);
                int64_t status = r.Signed();
                // Bounded before the cast, as long has only 32 bits on some platforms.
                if (status < -1000000 || status > 1000000) r.ok = false;
                o.status = static_cast<long>(status);
                if (!r.ok || !GetText(r, o.body) || !GetText(r, o.contentType) ||
                    !GetText(r, o.effectiveUrl) || !GetText(r, o.error)) {
                    bad = "a web transfer of the frame at byte " + std::to_string(at);
                    return false;
                }
            }
        }
        // Catches what the parts above only marked, such as a bad time or size.
        if (!r.ok) {
            bad = "the frame at byte " + std::to_string(at);
            return false;
        }
        if (++count > kMaxFrames) {
            bad = "more frames than a replay holds at byte " + std::to_string(at);
            return false;
        }
        if (frames) frames->push_back(std::move(f));
    }
    return true;
}

std::string Compress(const std::string& raw, int level) {
    // The most room zlib can need for this input. compress2 takes size as the room and sets it to
    // the bytes used, to which out is then cut.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// The replay's payload, or nullopt with the reason.
std::optional<std::string> Payload(const std::string& bytes, std::string& error) {
    // The size is tested first, so the compare and the three numbers read below stay inside the
    // bytes.
    if (bytes.size() < kPrefix || std::memcmp(bytes.data(), kMagic, 8) != 0) {
        error = "not a replay of the game (it does not start with DLREPLAY)";
        return std::nullopt;
    }
    uint32_t format = GetU32(bytes, 8);
    if (format != kFormat) {
        error = "a replay of format " + std::to_string(format) + ", and this build reads format " +
                std::to_string(kFormat) + ": play it with the build that made it";
        return std::nullopt;
    }
    uint32_t raw = GetU32(bytes, 12), packed = GetU32(bytes, 16);
    // The unpacked size is limited before memory is taken for it, and the packed size must match
    // the rest of the file exactly, so both a cut-off file and one with extra bytes at the end are
    // refused.
    if (raw > kMaxPayload || packed != bytes.size() - kPrefix) {
        error = "a damaged replay: its sizes do not match the file (" +
                std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    std::string out(raw, '\0');
    uLongf size = raw;
    int z = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(bytes.data() + kPrefix), packed);
    // Data that unpacks to less than promised can still return Z_OK, hence the second test.
    if (z != Z_OK || size != raw) {
        error = "a damaged replay: its compressed data does not unpack (zlib error " +
                std::to_string(z) + ")";
        return std::nullopt;
    }
    return out;
}

// Checks run from the outside in, each relying on the one before: prefix, sizes, header length,
// JSON, members, frames. Without frames it still decodes them all to check them, but returns only
// the header filled.
std::optional<Replay> Read(const std::string& bytes, std::string* error, bool frames) {
    std::string why;
    auto fail = [&](const std::string& what) -> std::optional<Replay> {
        if (error) *error = what;
        return std::nullopt;
    };
    std::optional<std::string> payload = Payload(bytes, why);
    if (!payload) return fail(why);
    if (payload->size() < 4) return fail("a damaged replay: no header");
    uint32_t headerSize = GetU32(*payload, 0);
    // The subtraction cannot go below zero after the test above, and unlike adding 4 to headerSize
    // it cannot wrap.
    if (headerSize > payload->size() - 4)
        return fail("a damaged replay: the header runs past the end");
    // With exceptions off, bad JSON comes back as a discarded value, tested below.
    nlohmann::json j =
        nlohmann::json::parse(payload->substr(4, headerSize), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail("a damaged replay: its header is not JSON");
    Replay replay;
    if (!HeaderFrom(j, replay.header, why))
        return fail("a damaged replay: the header's \"" + why + "\" is missing or wrong");
    // Starts right behind the header and refers to the payload, which lives until this function
    // returns.
    Reader r{*payload, 4 + static_cast<size_t>(headerSize)};
    if (!DecodeFrames(r, frames ? &replay.frames : nullptr, replay.header.step, why))
        return fail("a damaged replay: " + why + " cannot be read");
    return replay;
}

}  // namespace

// Empty frames are only counted until one with content arrives. At a fixed step two idle frames
// and a key press become a run of 2 and then the key's frame. With its own time per frame nothing
// is folded, as each time must be kept.
void ReplayFrameWriter::Add(const ReplayFrame& f) {
    ++frames_;
    if (fixedStep_ && f.events.empty() && f.net.empty() && !(f.width > 0 && f.height > 0)) {
        ++emptyRun_;
        return;
    }
    // Moved in and moved back below, so the growing buffer is not copied for each frame.
    Writer w{std::move(out_)};
    // The waiting run goes out first, or the frames would change order.
    if (emptyRun_ > 0) EmptyRun(w, emptyRun_);
    emptyRun_ = 0;
    EncodeFrame(w, f, fixedStep_);
    out_ = std::move(w.out);
}

// Adds the waiting run to a copy and leaves the writer as it was, so Add can go on afterwards and
// the run keeps growing as one.
std::string ReplayFrameWriter::Bytes() const {
    Writer w{out_};
    if (emptyRun_ > 0) EmptyRun(w, emptyRun_);
    return std::move(w.out);
}

std::string WriteReplay(const Replay& replay) {
    ReplayFrameWriter frames(replay.header.step > 0);
    for (const ReplayFrame& f : replay.frames) frames.Add(f);
    return WriteReplay(replay.header, frames.Bytes());
}

// encodedFrames must come from a writer whose fixed-step flag equals h.step > 0; otherwise the
// reader refuses the frames' tags.
std::string WriteReplay(const ReplayHeader& h, const std::string& encodedFrames, int level) {
    std::string header = HeaderJson(h).dump();
    std::string payload;
    PutU32(payload, static_cast<uint32_t>(header.size()));
    payload += header;
    payload += encodedFrames;
    std::string packed = Compress(payload, level);
    // kMagic has no closing zero, so its length must be given.
    std::string out(kMagic, 8);
    PutU32(out, kFormat);
    PutU32(out, static_cast<uint32_t>(payload.size()));
    PutU32(out, static_cast<uint32_t>(packed.size()));
    return out + packed;
}

std::optional<Replay> ReadReplay(const std::string& bytes, std::string* error) {
    return Read(bytes, error, true);
}

// The frames are checked though not kept, so a replay with a good header and damaged frames fails
// here too.
std::optional<ReplayHeader> ReadReplayHeader(const std::string& bytes, std::string* error) {
    std::optional<Replay> r = Read(bytes, error, false);
    if (!r) return std::nullopt;
    return std::move(r->header);
}

// SHA-256 over the name, size and bytes of each regular file found, cut to 16 hex digits.
// Renaming, moving or editing a file changes the result; where the folder itself lies does not.
std::string ContentHash(const std::string& contentFolder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator
             it(contentFolder, fs::directory_options::follow_directory_symlink, ec),
         end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Folders are walked in no fixed order; without the sort the same content could give different
    // hashes.
    std::sort(files.begin(), files.end());
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::string buffer;
    for (const fs::path& p : files) {
        std::string name = fs::relative(p, contentFolder, ec).generic_string();
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        buffer = text.str();
        // The zero bytes and the size mark where the name and the content end: a file "a" holding
        // "xyz" feeds a, 0, 3, 0, xyz. Run together without them, different sets of files could
        // feed the same bytes.
        std::string head = name + '\0' + std::to_string(buffer.size()) + '\0';
        EVP_DigestUpdate(ctx, head.data(), head.size());
        EVP_DigestUpdate(ctx, buffer.data(), buffer.size());
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, digest, &n);
    EVP_MD_CTX_free(ctx);
    std::string hex;
    char b[3];
    for (unsigned int i = 0; i < n && i < 8; ++i) {  // 64 bits name the content well enough
        std::snprintf(b, sizeof b, "%02x", digest[i]);
        hex += b;
    }
    return hex;
}

// Returns an empty text when the replay fits. Both values must match exactly, and the version is
// compared first, so a replay that differs in both reports only the version.
std::string ReplayMismatch(const ReplayHeader& header, const std::string& version,
                           const std::string& contentHash) {
    if (header.version != version)
        return "the replay was made by version " + header.version + " and this is version " +
               version + ": play it with the game that made it";
    if (header.contentHash != contentHash)
        return "the replay was made with content " + header.contentHash +
               " and this game has content " + contentHash +
               ": play it with the content that made it";
    return "";
}

}  // namespace deadlanes
