/*
 * Supplies copies of a template, making new ones below the quota and moving the oldest after that.
 * Each template's deque runs from the longest unmoved copy to the latest placed.
 */
#include "tools/swap_pool.h"

#include "engine/core/world.h"

namespace deadlanes {

int SwapPool::quota = 400;

engine::GameObject* SwapPool::Add(engine::GameObject* prefab, engine::Vec3 position) {
    if (!prefab) return nullptr;
    auto& copies = pool[prefab->handle()];
    // Copies removed with their scene (or by anything else) no longer count toward the quota.
    while (!copies.empty() && !copies.front().get()) copies.pop_front();
    // Only the front was pruned, so a vanished copy behind a live one still counts.
    if (static_cast<int>(copies.size()) < quota) return Create(prefab, position);
    return Swap(prefab, position);
}

engine::GameObject* SwapPool::Create(engine::GameObject* prefab, engine::Vec3 position) {
    if (!prefab) return nullptr;
    engine::GameObject* copy = engine::Instantiate(prefab, position, 0);
    pool[prefab->handle()].emplace_back(copy);
    return copy;
}

engine::GameObject* SwapPool::Swap(engine::GameObject* prefab, engine::Vec3 position) {
    if (!prefab) return nullptr;
    auto& copies = pool[prefab->handle()];
    while (!copies.empty() && !copies.front().get()) copies.pop_front();
    // With nothing left to move, a copy is made whatever the quota says.
    if (copies.empty()) return Create(prefab, position);
    engine::GameObject* oldest = copies.front().get();
    copies.pop_front();
    oldest->SetPosition(position);
    // Rejoins at the back as the newest, so repeated calls rotate through the copies.
    copies.emplace_back(oldest);
    return oldest;
}

void SwapPool::Clear() {
    for (auto& [key, copies] : pool) copies.clear();
}

}  // namespace deadlanes
