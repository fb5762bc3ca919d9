/*
 * Maps a catalogue entry to its content fields and derives its name, texts and gold amount on
 * demand. The object's name without clone suffixes is the key to the localisation terms, and the
 * content's own title and description serve as fallbacks.
 */
#include "data/item.h"

#include <charconv>

#include "engine/text/localization.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Item, void)

const char* ItemTypeName(ItemType type, const char* unknown) {
    switch (type) {
        case ItemType::Weapon:
            return "Weapon";
        case ItemType::MeleeWeapon:
            return "MeleeWeapon";
        case ItemType::Suit:
            return "Suit";
        case ItemType::Tool:
            return "Tool";
        case ItemType::Service:
            return "Service";
        case ItemType::Pet:
            return "Pet";
        case ItemType::Gold:
            return "Gold";
    }
    // Reached only by a number outside the enumeration; with no default case, the compiler can
    // warn when a new type is not handled above.
    return unknown;
}

void Item::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("title", title);
    v("cost", cost);
    v("buyableAfterDay", buyableAfterDay);
    v("unbuyableAfterDay", unbuyableAfterDay);
    v("showable", showable);
    v("weight", weight);
    v("itemType", type);  // "type" names the component in content
    v("turretUsable", turretUsable);
    v("template", template_);
    v("requireItem", requireItem);
    v("description", description);
    v("limit", limit);
    v("quantity", quantity);
    v("inGamePriority", inGamePriority);
}

// Only trailing suffixes go, one per pass: "Axe(Clone)(Clone)" becomes "Axe(Clone)", then "Axe".
std::string Item::StripClone(const std::string& objectName) {
    static const std::string suffix = "(Clone)";
    std::string name = objectName;
    // A copy of a copy carries the suffix twice.
    while (name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name;
}

std::string Item::CatalogueName() const {
    return StripClone(gameObject()->name());
}

std::string Item::Title() const {
    return Localization::Translate("Item/" + CatalogueName(), title);
}

std::string Item::Description() const {
    return Localization::Translate("Item/" + CatalogueName() + "Desc", description);
}

int Item::GoldAmount() const {
    int amount = 0;
    const char* first = title.data();
    const char* last = first + title.size();
    // from_chars skips no white space and stops at the first non-digit, so "250" gives 250, while
    // "250g", " 250", "-5", an empty title and a number too large for int all end in 0.
    auto [end, ec] = std::from_chars(first, last, amount);
    if (ec != std::errc() || end != last || amount < 0 || title.empty()) return 0;
    return amount;
}

}  // namespace deadlanes
