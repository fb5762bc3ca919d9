#include "tools/swap_pool.h"

#include "engine/core/world.h"

namespace deadlanes {

std::map<engine::Handle, std::deque<engine::Ref<engine::GameObject>>, SwapPool::HandleLess>
    SwapPool::pool;
int SwapPool::quota = 400;

engine::GameObject* SwapPool::Add(engine::GameObject* prefab, engine::Vec3 position) {
    return Create(prefab, position);
}
engine::GameObject* SwapPool::Create(engine::GameObject* prefab, engine::Vec3 position) {
    return prefab ? engine::Instantiate(prefab, position, 0) : nullptr;
}
engine::GameObject* SwapPool::Swap(engine::GameObject* prefab, engine::Vec3 position) {
    return Create(prefab, position);
}
void SwapPool::Clear() {
    for (auto& [key, copies] : pool) copies.clear();
}

}  // namespace deadlanes
