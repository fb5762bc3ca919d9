#pragma once
// Private to the physics layer. Which collider pairs touch, and the enter/exit hooks that follow.
// Box2D's contacts and the layer's own pass over non-dynamic trigger pairs both feed it; the game
// hears the difference between what touched at the last delivery and what touches now, so a
// contact torn down and rebuilt within one step (a body type change, a rebuilt shape) makes no
// noise, and every enter is matched by exactly one exit.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/math.h"

class b2Contact;
class b2Fixture;

namespace engine {

class Collider;

class ContactTracker {
  public:
    void BeginContact(Collider* a, Collider* b, b2Contact* contact);
    void EndContact(Collider* a, Collider* b);
    // The pairs the non-dynamic trigger pass finds overlapping now (any order; duplicates allowed).
    void SetOverlaps(std::vector<std::pair<Collider*, Collider*>>& found);
    // Delivers exits, then enters, in the order of the colliders' serials.
    void Deliver();
    // Sends the exits of every pair the collider is part of, now (unless notify is false), and
    // forgets them.
    void RemoveCollider(Collider* c, bool notify = true);
    bool IsTouching(const Collider* a, const Collider* b) const;
    bool IsTouchingLayers(const Collider* c, uint32_t mask) const;
    size_t pairCount() const { return pairs_.size(); }

  private:
    struct Info {
        Vec2 points[2];
        float separations[2] = {0, 0};
        int count = 0;
        Vec2 normal;    // from a to b
        Vec2 relative;  // velocity of b relative to a
    };
    struct Pair {
        Collider* a = nullptr;  // the lower serial
        Collider* b = nullptr;
        int contacts = 0;       // touching Box2D contacts between their fixtures
        bool overlap = false;   // found by the non-dynamic trigger pass
        bool reported = false;  // an enter was delivered and no exit yet
        bool reportedTrigger = false;
        bool queued = false;
        Info info;
    };
    static uint64_t Key(const Collider* a, const Collider* b);
    static Collider* ColliderOfFixture(const b2Fixture* f);
    Pair& Get(Collider* a, Collider* b, uint64_t key);
    void Queue(Pair& p, uint64_t key);
    void Erase(uint64_t key);
    // Runs the hooks of both sides; false when a collider went away during them.
    void Send(const Pair& p, bool trigger, bool enter);

    std::unordered_map<uint64_t, Pair> pairs_;
    std::vector<uint64_t> dirty_;
    std::vector<uint64_t> overlapping_;  // sorted keys with overlap set
};

}  // namespace engine
