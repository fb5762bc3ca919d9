#pragma once
// An entry of the item catalogue: everything the player can own, buy, equip or place. The
// component sits on a template under "Items/"; the template's object name is the catalogue name
// the records store, and `template` is what is created when the item is used in play.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace deadlanes {

// Stored as an integer in content.
enum class ItemType {
    Weapon = 0,       // firearm or thrown weapon held in the primary or secondary slot
    MeleeWeapon = 1,  // melee weapon
    Suit = 2,         // armour and look
    Tool = 3,         // placeable or throwable tool shown in the item bar
    Service = 4,      // one-shot shop service (food, first aid, training, the extra life)
    Pet = 5,          // companion
    Gold = 6,         // gold pack bought with campaign money
};

// The type's name, which is also its localisation term; `unknown` for a number content gave that
// names no type.
const char* ItemTypeName(ItemType type, const char* unknown = "?");

class Item : public engine::Component {
    DL_COMPONENT(Item)
  public:
    std::string title;  // fallback name; for a Gold item the gold it gives, as decimal digits
    int cost = 0;
    int buyableAfterDay = 0;
    int unbuyableAfterDay = 0;         // 0 = no end
    bool showable = true;              // false = never listed in the shop
    float weight = 0;                  // each unit above 0 slows the player by weight / 10
    ItemType type = ItemType::Weapon;  // content field "itemType"
    bool turretUsable = false;
    engine::Ref<engine::GameObject> template_;  // content field "template"
    engine::Ref<Item> requireItem;              // the item this one upgrades, or none
    std::string description;                    // fallback description
    int limit = 0;                              // 0 = unlimited; else at most this many placed
    int quantity = 1;                           // units added per purchase
    int inGamePriority = 0;                     // higher first in the bar and the lookup

    void Fields(engine::FieldVisitor& v) override;

    // The catalogue name: the object's name without a trailing "(Clone)".
    std::string CatalogueName() const;
    // Translation of "Item/<name>", else `title`.
    std::string Title() const;
    // Translation of "Item/<name>Desc", else `description`.
    std::string Description() const;
    // For a Gold item: the gold one purchase gives (the whole number in `title`); 0 when the
    // title is not a plain non-negative number.
    int GoldAmount() const;

    // The catalogue name of an object or copy name ("Roadblock(Clone)" -> "Roadblock").
    static std::string StripClone(const std::string& objectName);
};

}  // namespace deadlanes
