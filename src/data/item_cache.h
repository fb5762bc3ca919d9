#pragma once
// The catalogue lookup behind CampaignGame::itemCache: catalogue name -> Item, in the order the
// entries were added.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace deadlanes {

class Item;

// Catalogue name -> Item, iterated in the order the entries were added
// (descending inGamePriority, see the catalogue's builder). It belongs to one world: asked from
// another world (a new run, a test) it reads as empty until it is built again.
// (A template so that this header needs only a declaration of Item.)
template <class T>
class BasicItemCache {
  public:
    bool empty() const { return live().empty(); }
    size_t size() const { return live().size(); }
    bool contains(const std::string& name) const { return Find(name) != nullptr; }
    // nullptr when the name is not in the catalogue (or the template has gone).
    T* Find(const std::string& name) const {
        for (auto& [n, item] : live())
            if (n == name) return item.get();
        return nullptr;
    }
    // Adds at the end; a name already present is left unchanged.
    void Add(const std::string& name, T* item) {
        for (auto& [n, existing] : live())
            if (n == name) return;
        entries_.emplace_back(name, engine::Ref<T>(item));
    }
    void clear() {
        entries_.clear();
        worldId_ = 0;
    }
    // Names and items in insertion order.
    std::vector<std::pair<std::string, T*>> entries() const {
        std::vector<std::pair<std::string, T*>> out;
        for (auto& [n, item] : live())
            if (T* i = item.get()) out.emplace_back(n, i);
        return out;
    }

  private:
    std::vector<std::pair<std::string, engine::Ref<T>>>& live() const {
        engine::World* w = engine::World::Current();
        uint64_t id = w ? w->id() : 0;
        if (id != worldId_) {
            entries_.clear();
            worldId_ = id;
        }
        return entries_;
    }
    mutable std::vector<std::pair<std::string, engine::Ref<T>>> entries_;
    mutable uint64_t worldId_ = 0;
};
using ItemCache = BasicItemCache<Item>;

}  // namespace deadlanes
