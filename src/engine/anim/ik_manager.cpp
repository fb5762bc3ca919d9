#include "engine/anim/ik_manager.h"

#include <algorithm>

#include "engine/anim/ik_limb.h"
#include "engine/core/registry.h"

namespace engine {
namespace {
std::vector<IKManager*>& Registry() {
    static std::vector<IKManager*> r;
    return r;
}
}  // namespace

IKManager::IKManager() {
    registryIndex_ = Registry().size();
    Registry().push_back(this);
}

IKManager::~IKManager() {
    Registry()[registryIndex_] = nullptr;
}

const std::vector<IKManager*>& IKManager::All() {
    return Registry();
}

void IKManager::Compact() {
    CompactRegistry(Registry(), [](IKManager* p, size_t i) { p->registryIndex_ = i; });
}

void IKManager::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("limbs", limbs);
}

namespace {

// Where a component stands in a depth-first walk from `top`, as a key that sorts in the walk's
// order: one more than the child index at each step down to its object, then 0 (an object's own
// components come before its children's) and its place among the object's components.
std::vector<size_t> TreeOrder(const GameObject* top, const Component* c) {
    std::vector<size_t> order;
    for (const GameObject* o = c->gameObject(); o != top; o = o->parent())
        order.push_back(static_cast<size_t>(o->siblingIndex()) + 1);
    std::reverse(order.begin(), order.end());
    const auto& list = c->gameObject()->components();
    order.push_back(0);
    order.push_back(static_cast<size_t>(std::find(list.begin(), list.end(), c) - list.begin()));
    return order;
}

}  // namespace

std::vector<IKLimb*> IKManager::Limbs() const {
    if (limbs.empty()) {
        // Every limb below, in the order a walk of the tree finds them, picked from the few
        // limbs there are instead of looking at every component of the rig each frame.
        const GameObject* top = gameObject();
        std::vector<std::pair<std::vector<size_t>, IKLimb*>> below;
        for (IKLimb* l : IKLimb::All())
            if (l && l->gameObject()->IsChildOf(top)) below.emplace_back(TreeOrder(top, l), l);
        std::sort(below.begin(), below.end(),
                  [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<IKLimb*> out;
        out.reserve(below.size());
        for (auto& entry : below) out.push_back(entry.second);
        return out;
    }
    std::vector<IKLimb*> out;
    for (const Ref<IKLimb>& r : limbs)
        if (IKLimb* l = r.get()) out.push_back(l);
    return out;
}

DL_REGISTER_COMPONENT(IKManager, void)

}  // namespace engine
