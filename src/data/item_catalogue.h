#pragma once
// The game's lookup of the whole item catalogue (catalogue name -> Item), built once per run
// when the game scene first starts. It keeps insertion order: iterating it yields the items by
// descending inGamePriority, equal priorities in folder order, which is the item bar's order.
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/item.h"

namespace engine {
class World;
}

namespace deadlanes {

class ItemCache {
  public:
    using Entry = std::pair<std::string, Item*>;

    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    bool contains(const std::string& name) const { return index_.count(name) != 0; }
    // The entry, or nullptr when the name is not in the catalogue.
    Item* Find(const std::string& name) const;
    // As Find, but a missing name is an error: it is logged (callers that may miss check first).
    Item* at(const std::string& name) const;
    Item* operator[](const std::string& name) const { return at(name); }
    // Adds an entry at the end; a name already present keeps its first entry.
    void Add(const std::string& name, Item* item);
    void clear();

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};

class ItemCatalogue {
  public:
    static constexpr const char* kFolder = "Items/";

    // The lookup read across the game (the campaign game's itemCache).
    static ItemCache itemCache;

    // Every Item of the folder, in folder order.
    static std::vector<Item*> LoadAll(engine::World& world);
    // The items sorted by inGamePriority, highest first; equal priorities keep their order.
    static std::vector<Item*> SortByPriority(std::vector<Item*> items);
    // The shop's order: ascending buyableAfterDay, then ascending cost, stable.
    static std::vector<Item*> SortForShop(std::vector<Item*> items);
    // Fills itemCache from the folder when it is empty; a later call in the same run leaves it
    // as it is. A cache built in another world (a test's earlier world) is built again.
    static void BuildItemCache(engine::World& world);
    // Forgets the lookup (tests).
    static void Reset();

    // Checks the catalogue's content: every entry's template resolves, the names the game refers
    // to exist with their type, every title and description has an English term, and the records'
    // default item lists name catalogue entries. Each problem names the entry's file.
    static std::vector<std::string> Check(engine::World& world);

  private:
    static inline uint64_t builtInWorld_ = 0;
};

}  // namespace deadlanes
