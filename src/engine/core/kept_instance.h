#pragma once
// A handle on the one live object of a kind, kept in a static so that it survives scene changes
// (a message box, the music). It belongs to one world: a handle from an earlier world (tests
// make many) never answers for an object of a later one.
#include <cstdint>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace engine {

template <class T>
class KeptInstance {
  public:
    T* get() const {
        World* w = World::Current();
        if (!w || w->id() != worldId_ || handle_.IsNull()) return nullptr;
        return dynamic_cast<T*>(w->ComponentAt(handle_));
    }
    void set(T* t) {
        handle_ = t ? t->handle() : Handle{};
        worldId_ = t ? t->gameObject()->world().id() : 0;
    }

  private:
    Handle handle_;
    uint64_t worldId_ = 0;
};

}  // namespace engine
