#pragma once
// The one live object of a kind that survives scene changes (the message box, the music).
// It belongs to one world: a handle from an earlier world (tests make many) never answers
// for an object of a later one.
#include "engine/core/world.h"

namespace deadlanes {

template <class T>
class KeptInstance {
  public:
    T* get() const {
        engine::World* w = engine::World::Current();
        if (!w || w->id() != worldId_ || handle_.IsNull()) return nullptr;
        return dynamic_cast<T*>(w->ComponentAt(handle_));
    }
    void set(T* t) {
        handle_ = t ? t->handle() : engine::Handle{};
        worldId_ = t ? t->gameObject()->world().id() : 0;
    }

  private:
    engine::Handle handle_;
    uint64_t worldId_ = 0;
};

}  // namespace deadlanes
