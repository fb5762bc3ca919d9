#pragma once
// The nearest known name to a mistyped one, for messages that say "did you mean ...". Small
// and header-only so that the server, which links none of the engine, shares it.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace engine {

// Edits (insert, delete, change; case aside) that turn a into b.
inline size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            char ca = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i - 1])));
            char cb = static_cast<char>(std::tolower(static_cast<unsigned char>(b[j - 1])));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (ca == cb ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// The known name within two edits of `name` that is nearest (the first of equals), or "".
template <class Names>
std::string ClosestName(const std::string& name, const Names& known) {
    std::string best;
    size_t bestDistance = 3;  // suggest only close spellings
    for (const auto& candidate : known) {
        const std::string k(candidate);
        if (size_t d = EditDistance(name, k); d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

}  // namespace engine
