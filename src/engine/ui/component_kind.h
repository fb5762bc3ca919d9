#pragma once
// Type tests for the interface's per-frame passes. A dynamic_cast that fails compares type names
// on its way up the hierarchy, and the layout asks "is this a RectTransform, a LayoutElement..."
// of every interface object every frame; here each dynamic type is asked once per kind and the
// answer is looked up by the address of its type_info after that (two type_infos of one type,
// from two libraries, only cost a second question).
#include <cstdint>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine::ui {

// What `ask` answers for c's dynamic type, asked once per type for each Tag and then looked up
// by the address of its type_info.
template <class Tag, class Value, class Ask>
Value PerDynamicType(Component* c, Ask ask) {
    // A small direct-mapped table in front of the map: the interface has a few dozen types.
    struct Slot {
        const std::type_info* type = nullptr;
        Value value{};
    };
    thread_local Slot slots[128];
    thread_local std::unordered_map<const std::type_info*, Value> known;
    const std::type_info* type = &typeid(*c);
    Slot& slot = slots[(reinterpret_cast<std::uintptr_t>(type) >> 3) & 127];
    if (slot.type != type) {
        auto it = known.find(type);
        if (it == known.end()) it = known.emplace(type, ask(c)).first;
        slot = {type, it->second};
    }
    return slot.value;
}

// The component as a T, or nullptr. T derives from Component alone (no virtual base), as every
// interface kind does, so a known answer is a static_cast.
template <class T>
T* As(Component* c) {
    if (!c) return nullptr;
    bool is =
        PerDynamicType<T, bool>(c, [](Component* x) { return dynamic_cast<T*>(x) != nullptr; });
    return is ? static_cast<T*>(c) : nullptr;
}

// The object's first T, as GameObject::GetComponent finds it.
template <class T>
T* FirstOf(const GameObject* o) {
    for (Component* c : o->components())
        if (T* t = As<T>(c)) return t;
    return nullptr;
}

}  // namespace engine::ui
