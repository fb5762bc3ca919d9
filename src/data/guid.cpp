/*
 * Turns sixteen random bytes into the text form of a version-4 identifier.
 */
#include "data/guid.h"

#include "engine/crypto/crypto.h"

namespace deadlanes {

std::string NewGuid() {
    std::string b = engine::crypto::RandomBytes(16);
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, so the text has 32 digits and 4 hyphens, the 36
        // reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        auto v = static_cast<unsigned char>(b[i]);
        out.push_back(kHex[v >> 4]);
        out.push_back(kHex[v & 0x0F]);
    }
    return out;
}

}  // namespace deadlanes
