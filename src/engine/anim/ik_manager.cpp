#include "engine/anim/ik_manager.h"

#include "engine/core/registry.h"

#include "engine/anim/ik_limb.h"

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

std::vector<IKLimb*> IKManager::Limbs() const {
    if (limbs.empty()) return gameObject()->GetComponentsInChildren<IKLimb>(true);
    std::vector<IKLimb*> out;
    for (const Ref<IKLimb>& r : limbs)
        if (IKLimb* l = r.get()) out.push_back(l);
    return out;
}

DL_REGISTER_COMPONENT(IKManager, void)

}  // namespace engine
