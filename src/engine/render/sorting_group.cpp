/*
 * Enabled groups are kept in one map from object to group, so finding the group on an object is a
 * single lookup. The enable and disable hooks maintain the map, and the destructor sweeps out what
 * they left.
 */
#include "engine/render/sorting_group.h"

#include <unordered_map>

#include "engine/render/renderer.h"

namespace engine {
namespace {
std::unordered_map<const GameObject*, SortingGroup*>& Enabled() {
    static std::unordered_map<const GameObject*, SortingGroup*> m;
    return m;
}
uint64_t gNextSerial = 1;
}  // namespace

DL_REGISTER_COMPONENT(SortingGroup, void)

SortingGroup::SortingGroup() : serial_(gNextSerial++) {}

SortingGroup::~SortingGroup() {
    // Worlds may free objects without running hooks; never leave a stale entry behind.
    std::erase_if(Enabled(), [this](const auto& e) { return e.second == this; });
}

void SortingGroup::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("sortingLayer", sortingLayer);
    v("sortingOrder", sortingOrder);
}

int SortingGroup::sortingLayerValue() const {
    return SortingLayerValue(sortingLayer);
}

void SortingGroup::OnEnabled() {
    // A second group enabled on the same object takes over the entry of the first.
    Enabled()[gameObject()] = this;
}

void SortingGroup::OnDisabled() {
    auto it = Enabled().find(gameObject());
    // Only the group that holds the entry may remove it; otherwise disabling a replaced group
    // would drop the one that took over.
    if (it != Enabled().end() && it->second == this) Enabled().erase(it);
}

void SortingGroup::OnDestroyed() {
    OnDisabled();
}

SortingGroup* SortingGroup::On(const GameObject* object) {
    auto& m = Enabled();
    auto it = m.find(object);
    return it == m.end() ? nullptr : it->second;
}

bool SortingGroup::AnyEnabled() {
    return !Enabled().empty();
}

}  // namespace engine
