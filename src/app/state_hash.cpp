/*
 * Folds the scene's object tree into one 64-bit FNV-1a value. StateHash feeds the roots through a
 * single Fnv, and HashTree takes in an object before its children. The running value depends on
 * order, so a change in the order of roots or siblings changes the result too.
 */
#include "app/state_hash.h"

#include <cstring>

#include "engine/core/world.h"

namespace deadlanes {
namespace {
struct Fnv {
    uint64_t h = 1469598103934665603ULL;
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ULL;
        }
    }
    void Float(float f) {
        // Quantised so that -0 and +0 agree.
        int32_t q = static_cast<int32_t>(f * 10000.0f);
        // The cast cuts toward zero: 1.23456 is hashed as 12345.
        Bytes(&q, sizeof q);
    }
};

void HashTree(Fnv& f, const engine::GameObject* o) {
    f.Bytes(o->name().data(), o->name().size());
    int layer = o->layer();
    f.Bytes(&layer, sizeof layer);
    bool active = o->activeSelf();
    f.Bytes(&active, sizeof active);
    engine::Vec3 p = o->position();
    f.Float(p.x);
    f.Float(p.y);
    f.Float(o->rotation());
    for (const engine::GameObject* c : o->children()) HashTree(f, c);
}
}  // namespace

uint64_t StateHash(const engine::World& world) {
    Fnv f;
    for (const engine::GameObject* r : world.Roots()) HashTree(f, r);
    return f.h;
}

}  // namespace deadlanes
