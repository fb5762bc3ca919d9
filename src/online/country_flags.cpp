/*
 * Finds a country's flag sprite through a name table that GetSprite fills from the sprite list on
 * demand.
 */
#include "online/country_flags.h"

#include "engine/render/sprite.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(CountryFlags, void)

void CountryFlags::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("defaultSprite", defaultSprite);
    v("spriteList", spriteList);
}

const engine::Sprite* CountryFlags::GetSprite(const std::string& countryCode) {
    // Of two sprites with the same name the first wins; once the table has entries, later changes
    // to spriteList are not seen.
    if (dict.empty())
        for (const engine::Sprite* s : spriteList)
            if (s) dict.emplace(s->name(), s);
    if (!countryCode.empty()) {
        std::string lower = countryCode;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Only the code is lowered, not the sprite names: "DE" finds a sprite named "de".
        if (auto it = dict.find(lower); it != dict.end()) return it->second;
    }
    return defaultSprite;
}

}  // namespace deadlanes
