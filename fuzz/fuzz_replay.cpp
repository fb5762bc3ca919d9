// Replay files from outside (a player's download, an upload to verify): reading must never
// crash, hang or allocate without bound, and a replay that reads must write back to the same.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/replay_file.h"

namespace {

// The bytes as the file's payload, packed as the writer packs it, so that the fuzzer reaches
// the header and the frames behind the compression.
std::string Packed(const std::string& payload) {
    uLongf size = compressBound(payload.size());
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(payload.data()), payload.size(), 1);
    packed.resize(size);
    std::string out = "DLREPLAY";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    u32(1);
    u32(static_cast<uint32_t>(payload.size()));
    u32(static_cast<uint32_t>(packed.size()));
    return out + packed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = data[0] & 1 ? Packed(rest) : rest;
    std::string error;
    std::optional<deadlanes::Replay> replay = deadlanes::ReadReplay(bytes, &error);
    if (!replay) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    std::optional<deadlanes::Replay> again =
        deadlanes::ReadReplay(deadlanes::WriteReplay(*replay), &error);
    if (!again || !(again->header == replay->header) ||
        again->frames.size() != replay->frames.size())
        std::abort();
    return 0;
}
