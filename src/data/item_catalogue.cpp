/*
 * Loads the item templates from content, orders them, fills the lookup by name and reports
 * mistakes in the content. BuildItemCache runs LoadAll and SortByPriority and puts the result in
 * the cache that Get searches, so it has to run before the first Get. Check stands apart from that
 * path: it loads the items itself, leaves the cache alone and gathers its findings as text instead
 * of stopping at the first one.
 */
#include "data/item_catalogue.h"

#include <algorithm>
#include <set>

#include "data/config.h"
#include "data/player_model.h"
#include "data/playground_model.h"
#include "engine/core/content.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/text/localization.h"

using namespace engine;

namespace deadlanes {

std::vector<Item*> ItemCatalogue::LoadAll(World& world) {
    return world.content().LoadAll<Item>(kFolder);
}

// Highest inGamePriority first. The sort is stable, so items of equal priority keep the order they
// were loaded in; the list is taken by value, so the caller's own copy is not reordered.
std::vector<Item*> ItemCatalogue::SortByPriority(std::vector<Item*> items) {
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) {
        return a->inGamePriority > b->inGamePriority;
    });
    return items;
}

// Orders by the day an item becomes buyable, then by cost; full ties keep their incoming order.
// Items given as (day 3, cost 50), (day 0, cost 500), (day 0, cost 200) come out with costs 200,
// 500, 50.
std::vector<Item*> ItemCatalogue::SortForShop(std::vector<Item*> items) {
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) {
        if (a->buyableAfterDay != b->buyableAfterDay)
            return a->buyableAfterDay < b->buyableAfterDay;
        return a->cost < b->cost;
    });
    return items;
}

void ItemCatalogue::BuildItemCache(World& world) {
    // A filled cache is kept as it is, so repeated calls cost little, but templates added later
    // are not picked up until the cache has been emptied.
    if (!cache.empty()) return;
    // Sorting comes before adding because the cache iterates in insertion order. Add ignores a
    // name it already has, so of two templates with the same name the one with the higher priority
    // is kept.
    for (Item* item : SortByPriority(LoadAll(world))) cache.Add(item->gameObject()->name(), item);
}

// An unknown name is logged as an error and gives null, so callers must test the result.
Item* ItemCatalogue::Get(const std::string& name) {
    Item* item = cache.Find(name);
    if (!item) Log::Error("Item '" + name + "' is not in the catalogue (content/Items/).");
    return item;
}

namespace {

struct NamedRole {
    const char* name;
    ItemType type;
};

// The entries the game refers to by name, with the kind each must be.
const NamedRole kNamedItems[] = {
    {"M686", ItemType::Weapon},           {"SuperShorty", ItemType::Weapon},
    {"MAC11", ItemType::Weapon},          {"BrowningCitori", ItemType::Weapon},
    {"Rifle2", ItemType::Weapon},         {"FruitKnife", ItemType::MeleeWeapon},
    {"Axe", ItemType::MeleeWeapon},       {"BaseballBat", ItemType::MeleeWeapon},
    {"Roadblock", ItemType::Tool},        {"SpikeBarrier", ItemType::Tool},
    {"SurvivorSuit", ItemType::Suit},     {"MercenarySuit", ItemType::Suit},
    {"Grenade", ItemType::Tool},          {"ClaymoreMine", ItemType::Tool},
    {"Banana", ItemType::Tool},           {"CheckPoint", ItemType::Tool},
    {"Clone", ItemType::Service},         {"Breakfast", ItemType::Service},
    {"FirstAid", ItemType::Service},      {"StrengthTraining", ItemType::Service},
    {"SpeedTraining", ItemType::Service}, {"KickTraining", ItemType::Service},
    {"AirSupport", ItemType::Tool},       {"Bus", ItemType::Tool},
};

// Builds the path only for the messages; no file is opened through it.
std::string FileOf(const std::string& name) {
    return std::string("content/Items/") + name + ".json";
}

}  // namespace

// Each entry of the result names the content file to correct and what is wrong with it; an empty
// list means no problem was found.
std::vector<std::string> ItemCatalogue::Check(World& world) {
    std::vector<std::string> problems;
    std::vector<Item*> items = LoadAll(world);
    std::set<std::string> names;
    const std::string language = Localization::language();
    // The terms are looked up in the fallback language, whatever the player has chosen. The
    // language is global state that is put back after the loop, so a return added inside the loop
    // would leave the game in the fallback language.
    if (language != Localization::kFallbackLanguage)
        Localization::SetLanguage(Localization::kFallbackLanguage);
    for (Item* item : items) {
        const std::string name = item->gameObject()->name();
        names.insert(name);
        const std::string file = FileOf(name);
        // Services and gold packs are exempt, as using one places no object in play.
        bool needsTemplate = item->type != ItemType::Service && item->type != ItemType::Gold;
        if (needsTemplate && !item->template_)
            problems.push_back(file + ": \"template\" does not name a template; set it to the " +
                               "object created when the item is used");
        if (!Localization::GetTranslation("Item/" + name, false))
            problems.push_back(file + ": no English term \"Item/" + name +
                               "\" for its title; add it to content/localization/en.*.json");
        if (!Localization::GetTranslation("Item/" + name + "Desc", false))
            problems.push_back(
                file + ": no English term \"Item/" + name +
                "Desc\" for its description; add it to content/localization/en.*.json");
        // GoldAmount gives 0 for a title that is not a plain number, so this one test catches both
        // unreadable titles and a literal "0".
        if (item->type == ItemType::Gold && item->GoldAmount() <= 0)
            problems.push_back(file + ": a gold pack's \"title\" must be the gold it gives, as " +
                               "decimal digits (is \"" + item->title + "\")");
        // The shop's gold price is the cost in whole hundreds; one that rounds to nothing would
        // be charged as 1 gold, far from what the money price says.
        const bool goldPrice = item->showable && item->type != ItemType::Gold;
        // The division is between integers: a cost of 99 gives 0 and is reported, 100 gives 1 and
        // passes. A cost of 0 is accepted.
        if (goldPrice && item->cost > 0 && item->cost / Config::goldExRate == 0)
            problems.push_back(file + ": \"cost\" " + std::to_string(item->cost) +
                               " gives a gold price of 0 (cost / " +
                               std::to_string(Config::goldExRate) +
                               ", whole numbers) and the shop would ask 1; set it to at least " +
                               std::to_string(Config::goldExRate));
        if (item->quantity < 1)
            problems.push_back(file + ": \"quantity\" must be at least 1 (is " +
                               std::to_string(item->quantity) + ")");
    }
    if (language != Localization::kFallbackLanguage) Localization::SetLanguage(language);

    // emplace keeps the first entry of a name, so with duplicates the type check below sees the
    // item loaded first.
    std::unordered_map<std::string, Item*> byName;
    for (Item* item : items) byName.emplace(item->gameObject()->name(), item);
    std::set<std::string> reported;  // each missing name once
    for (const NamedRole& role : kNamedItems) {
        auto it = byName.find(role.name);
        // insert(...).second is false for a name already reported, and control then reaches the
        // else branch with it still at the end; that branch therefore tests the iterator again
        // before using it.
        if (it == byName.end() && reported.insert(role.name).second)
            problems.push_back(FileOf(role.name) + ": missing; the game needs the item \"" +
                               role.name + "\" (type " + ItemTypeName(role.type) + ")");
        else if (it != byName.end() && it->second->type != role.type)
            problems.push_back(FileOf(role.name) + ": \"itemType\" is " +
                               ItemTypeName(it->second->type) + ", the game uses it as " +
                               ItemTypeName(role.type));
    }

    // The records' fresh lists must name catalogue entries, or a day cannot build its bar.
    auto checkDefault = [&](const std::string& record, const std::string& name) {
        // An empty name stands for an empty slot and is accepted. The insert comes last so that
        // only missing names enter the set, which is shared with the loop above: an item both
        // needed by name and listed in a record is reported once.
        if (name.empty() || byName.count(name) || !reported.insert(name).second) return;
        problems.push_back(FileOf(name) + ": missing; the fresh " + record + " record names \"" +
                           name + "\"");
    };
    // Default-constructed records are used instead of those held by DO, so the defaults are
    // checked and not the contents of a save.
    PlayerModel player;
    for (auto& n : player.reachedItems) checkDefault("player", n);
    PlaygroundModel playground;
    for (auto& s : playground.stageItems) checkDefault("playground", s.name);
    for (auto* n : {&playground.primaryWeapon, &playground.secondaryWeapon, &playground.meleeWeapon,
                    &playground.suit})
        checkDefault("playground", *n);
    return problems;
}

}  // namespace deadlanes
