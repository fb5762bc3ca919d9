/*
 * Finds components by trying dynamic_cast on each entry of an object's list, so a base class
 * matches its subclasses too and the earliest attached wins. Downward searches share one recursive
 * collector, and the upward one repeats GetComponent at each parent. Code that uses these
 * templates needs the full definition of Component.
 */
#pragma once
// Private to the engine: template members of GameObject (included at the end of game_object.h).
#include <type_traits>

namespace engine {

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::unique_ptr<T>(new T(std::forward<Args>(args)...));
    // Taken before the move empties c; it also keeps the type T, which AttachComponent's result
    // has lost.
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive,
                                   bool firstOnly) const {
    bool active = isTemplate_ ? activeSelf_ : activeInHierarchy_;  // templates keep their own flags
    // An inactive object hides its whole subtree, not just its own components.
    if (!includeInactive && !active) return;
    for (Component* c : components_)
        if (auto* t = dynamic_cast<T*>(c)) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (GameObject* child : children_) {
        child->CollectInChildren(out, includeInactive, firstOnly);
        // Passes an early hit up through every level. Callers must therefore hand in an empty
        // list, or the search would stop too soon.
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    // Starts at the object itself and ignores active flags.
    for (const GameObject* o = this; o; o = o->parent_)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
Handle Ref<T>::HandleOf(const T* target) {
    // target must not be null; Ref's assignment checks that before calling.
    return target->handle();
}

}  // namespace engine
