// Board replies from the game server: reading one must never crash or hang, and every row read
// holds plain values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/ranking_data_set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto set = deadlanes::RankingDataSet::Parse(text);
    if (!set) return 0;
    // A reply that reads must have come with a "data" list of at most as many rows as bytes.
    if (set->data.size() > size) std::abort();
    for (const auto& row : set->data)
        if (row.playerName.size() > size || row.flag.size() > size || row.day.size() > size)
            std::abort();
    return 0;
}
