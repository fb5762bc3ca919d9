#pragma once
// Handles name objects and components without owning them. A handle reads as absent once its
// target has been removed (the slot's generation moves on), so references never dangle.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class GameObject;
class Component;

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = no target
    constexpr bool IsNull() const { return generation == 0; }
    constexpr bool operator==(const Handle&) const = default;
    // One number for the target, never given to another for the world's life (an address can
    // be: keying sets by it once made runs differ with the allocator's reuse).
    constexpr uint64_t Key() const { return (uint64_t{index} << 32) | generation; }
};

// Resolve through the current world; nullptr when removed or null.
GameObject* ResolveObject(Handle h);
Component* ResolveComponent(Handle h);

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { *this = target; }
    Ref& operator=(T* target) {
        handle_ = target ? HandleOf(target) : Handle{};
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : handle_(other.handle()) {}

    T* get() const {
        static_assert(std::is_base_of_v<GameObject, T> || std::is_base_of_v<Component, T>,
                      "Ref<T> names a GameObject or a component");
        if (handle_.IsNull()) return nullptr;
        if constexpr (std::is_base_of_v<GameObject, T>)
            return static_cast<T*>(ResolveObject(handle_));
        else
            return static_cast<T*>(ResolveComponent(handle_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    Handle handle() const { return handle_; }
    Handle& mutableHandle() { return handle_; }

  private:
    static Handle HandleOf(const T* target);
    Handle handle_;
};

}  // namespace engine
