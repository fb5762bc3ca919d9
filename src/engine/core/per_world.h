#pragma once
// A value that belongs to one world, kept in a static (a count of the running scene, a list of
// its objects). Read from another world (a new run; tests make many) it starts again from its
// initial value, so nothing of an earlier world leaks into a later one: no count carried over and
// no handle that names an object of the old world (handles of two worlds can look alike).
//
//   static inline engine::PerWorld<int> kills{0};
//   ++kills;                 // this world's count
//   int k = kills;           // reads it
//
// The value reads and writes like a T: assignment, the arithmetic assignments, ++/--, and for a
// container [] , size(), empty(), clear(), begin()/end() (so range-for works); anything else is
// reached with -> or get().
#include <cstdint>
#include <utility>

#include "engine/core/world.h"

namespace engine {

template <class T>
class PerWorld {
  public:
    constexpr PerWorld() = default;
    constexpr explicit PerWorld(T initial) : initial_(initial), value_(std::move(initial)) {}
    PerWorld(const PerWorld&) = delete;
    PerWorld& operator=(const PerWorld&) = delete;

    T& get() {
        Follow();
        return value_;
    }
    const T& get() const {
        Follow();
        return value_;
    }
    operator T&() { return get(); }
    operator const T&() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

    PerWorld& operator=(T v) {
        get() = std::move(v);
        return *this;
    }
    template <class U>
    PerWorld& operator+=(const U& u) {
        get() += u;
        return *this;
    }
    template <class U>
    PerWorld& operator-=(const U& u) {
        get() -= u;
        return *this;
    }
    T& operator++() { return ++get(); }
    T& operator--() { return --get(); }
    T operator++(int) { return get()++; }
    T operator--(int) { return get()--; }

    // The container's own (each exists only where T has it).
    template <class K, class U = T>
    auto operator[](K&& k) -> decltype(std::declval<U&>()[std::forward<K>(k)]) {
        return get()[std::forward<K>(k)];
    }
    template <class U = T>
    auto size() const -> decltype(std::declval<const U&>().size()) {
        return get().size();
    }
    template <class U = T>
    auto empty() const -> decltype(std::declval<const U&>().empty()) {
        return get().empty();
    }
    template <class U = T>
    auto clear() -> decltype(std::declval<U&>().clear()) {
        get().clear();
    }
    template <class U = T>
    auto begin() -> decltype(std::declval<U&>().begin()) {
        return get().begin();
    }
    template <class U = T>
    auto end() -> decltype(std::declval<U&>().end()) {
        return get().end();
    }
    template <class U = T>
    auto begin() const -> decltype(std::declval<const U&>().begin()) {
        return get().begin();
    }
    template <class U = T>
    auto end() const -> decltype(std::declval<const U&>().end()) {
        return get().end();
    }

  private:
    // A world other than the one the value was last used in starts it afresh.
    void Follow() const {
        World* w = World::Current();
        uint64_t id = w ? w->id() : 0;
        if (id == worldId_) return;
        value_ = initial_;
        worldId_ = id;
    }
    T initial_{};
    mutable T value_{};
    mutable uint64_t worldId_ = 0;
};

}  // namespace engine
