#pragma once
// Reading the item catalogue: every Item under "Items/", the lookup ItemCatalogue::cache that the
// game reads as CampaignGame::itemCache (built once per run when the game scene first starts; its
// order, descending inGamePriority with equal priorities in folder order, is the item bar's
// order), the shop's order, and the content check of the catalogue.
#include <string>
#include <vector>

#include "data/item.h"
#include "data/item_cache.h"

namespace engine {
class World;
}

namespace deadlanes {

class ItemCatalogue {
  public:
    static constexpr const char* kFolder = "Items/";
    // The lookup of the running world, read by the game as CampaignGame::itemCache.
    static inline ItemCache cache;

    // Every Item of the folder, in folder order.
    static std::vector<Item*> LoadAll(engine::World& world);
    // The items sorted by inGamePriority, highest first; equal priorities keep their order.
    static std::vector<Item*> SortByPriority(std::vector<Item*> items);
    // The shop's order: ascending buyableAfterDay, then ascending cost, stable.
    static std::vector<Item*> SortForShop(std::vector<Item*> items);
    // Fills the cache from the folder when it is empty; a later call in the same
    // run leaves it as it is (the cache reads as empty in another world, so a new world builds
    // it again).
    static void BuildItemCache(engine::World& world);
    // The entry of a catalogue name, or nullptr (logged as an error: callers that may ask for a
    // name outside the catalogue check with cache.contains first).
    static Item* Get(const std::string& name);

    // Checks the catalogue's content: every entry's template resolves, the names the game refers
    // to exist with their type, every title and description has an English term, every priced
    // entry sold for gold costs at least one gold, and the records' default item lists name
    // catalogue entries. Each problem names the entry's file.
    static std::vector<std::string> Check(engine::World& world);
};

}  // namespace deadlanes
