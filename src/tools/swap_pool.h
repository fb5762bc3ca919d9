#pragma once
// A capped pool of decal copies: up to `quota` copies of each template are made, after which the
// oldest copy is moved to the new spot instead.
#include <deque>
#include <map>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/per_world.h"

namespace deadlanes {

class SwapPool {
  public:
    struct HandleLess {
        bool operator()(engine::Handle a, engine::Handle b) const {
            return a.index != b.index ? a.index < b.index : a.generation < b.generation;
        }
    };
    // For each template (by handle), its live copies, oldest first. It belongs to one world: a
    // new world starts with an empty pool.
    static inline engine::PerWorld<
        std::map<engine::Handle, std::deque<engine::Ref<engine::GameObject>>, HandleLess>>
        pool;
    static int quota;

    // A copy of `prefab` standing at `position`.
    static engine::GameObject* Add(engine::GameObject* prefab, engine::Vec3 position);
    static engine::GameObject* Create(engine::GameObject* prefab, engine::Vec3 position);
    static engine::GameObject* Swap(engine::GameObject* prefab, engine::Vec3 position);
    // Forgets every copy without removing it (a new game scene starts; the old copies are gone).
    static void Clear();
};

}  // namespace deadlanes
