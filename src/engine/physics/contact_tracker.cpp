/*
 * Turns begin and end contact calls and lists of overlapping pairs into enter and exit hooks. Both
 * feeds only update a pair's record and queue its key; Deliver then compares what touches now with
 * what was last reported and sends the difference. A pair's key sits in the map and in the
 * pairKeys_ of both colliders, so Get and Erase keep these in step. Hooks can run game code that
 * removes colliders, so pairs are looked up again by key and components by handle around them.
 */
#include "engine/physics/contact_tracker.h"

#include <box2d/box2d.h>

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Argument order does not matter: serials 7 and 3, either way round, give 3 in the high half and 7
// in the low half. A collider's serial must stay the same while it has pairs.
uint64_t ContactTracker::Key(const Collider* a, const Collider* b) {
    uint32_t x = a->serial_, y = b->serial_;
    if (x > y) std::swap(x, y);
    return (static_cast<uint64_t>(x) << 32) | y;
}

// The key must be Key(a, b). The swap on creation fixes which side is p.a, and the direction of
// the stored normal and velocity depends on it. The returned reference survives later inserts into
// the map, but not the pair's erasure.
ContactTracker::Pair& ContactTracker::Get(Collider* a, Collider* b, uint64_t key) {
    auto [it, fresh] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (fresh) {
        if (a->serial_ > b->serial_) std::swap(a, b);
        p.a = a;
        p.b = b;
        a->pairKeys_.push_back(key);
        b->pairKeys_.push_back(key);
    }
    return p;
}

void ContactTracker::Queue(Pair& p, uint64_t key) {
    if (p.queued) return;
    p.queued = true;
    dirty_.push_back(key);
}

// A key still waiting in dirty_ is left there; Deliver skips keys it no longer finds.
void ContactTracker::Erase(uint64_t key) {
    auto it = pairs_.find(key);
    if (it == pairs_.end()) return;
    for (Collider* c : {it->second.a, it->second.b}) {
        auto& keys = c->pairKeys_;
        auto k = std::find(keys.begin(), keys.end(), key);
        // Filling the gap with the last key avoids shifting the rest, but leaves pairKeys_ in no
        // particular order.
        if (k != keys.end()) {
            *k = keys.back();
            keys.pop_back();
        }
    }
    pairs_.erase(it);
    auto o = std::lower_bound(overlapping_.begin(), overlapping_.end(), key);
    if (o != overlapping_.end() && *o == key) overlapping_.erase(o);
}

// Contacts are counted per fixture pair, so a collider built of two pieces can hold two contacts
// with the same other collider, and the pair touches until both have ended. The newest contact
// overwrites the stored info.
void ContactTracker::BeginContact(Collider* a, Collider* b, b2Contact* contact) {
    uint64_t key = Key(a, b);
    Pair& p = Get(a, b, key);
    ++p.contacts;
    Queue(p, key);
    // Where and how hard they met, as seen from p.a towards p.b.
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    // Box2D may list the fixtures in either order. Its world normal runs from its fixture A to its
    // fixture B, so it is negated when the two had to be swapped.
    if (ColliderOfFixture(fa) != p.a) std::swap(fa, fb);
    Info info;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    int n = contact->GetManifold()->pointCount;
    bool flipped = fa != contact->GetFixtureA();
    info.normal = flipped ? Vec2(-wm.normal.x, -wm.normal.y) : Vec2(wm.normal.x, wm.normal.y);
    info.count = contact->IsTouching() && !fa->IsSensor() && !fb->IsSensor() ? n : 0;
    // Without contact points, as with sensors, the velocities are taken at the centre of mass of
    // the body of p.a.
    b2Vec2 at = fa->GetBody()->GetWorldCenter();
    for (int i = 0; i < info.count; ++i) {
        info.points[i] = {wm.points[i].x, wm.points[i].y};
        info.separations[i] = wm.separations[i];
    }
    if (info.count > 0) at = wm.points[0];
    b2Vec2 va = fa->GetBody()->GetLinearVelocityFromWorldPoint(at);
    b2Vec2 vb = fb->GetBody()->GetLinearVelocityFromWorldPoint(at);
    info.relative = {vb.x - va.x, vb.y - va.y};
    p.info = info;
}

Collider* ContactTracker::ColliderOfFixture(const b2Fixture* f) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

void ContactTracker::EndContact(Collider* a, Collider* b) {
    uint64_t key = Key(a, b);
    auto it = pairs_.find(key);
    // The pair may already be gone through RemoveCollider, which makes a late end harmless.
    if (it == pairs_.end()) return;
    Pair& p = it->second;
    if (p.contacts > 0) --p.contacts;
    Queue(p, key);
}

// The list must be complete each time: a pair missing from it counts as no longer overlapping.
void ContactTracker::SetOverlaps(std::vector<std::pair<Collider*, Collider*>>& found) {
    std::vector<uint64_t> now;
    now.reserve(found.size());
    for (auto& [a, b] : found) {
        uint64_t key = Key(a, b);
        now.push_back(key);
        Pair& p = Get(a, b, key);
        if (!p.overlap) {
            p.overlap = true;
            p.info = Info{};
            Queue(p, key);
        }
    }
    // set_difference needs both lists sorted. With keys 1, 2 before and 2, 3 now, only 1 is gone.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Pairs that overlapped before and no longer do.
    std::vector<uint64_t> gone;
    std::set_difference(overlapping_.begin(), overlapping_.end(), now.begin(), now.end(),
                        std::back_inserter(gone));
    for (uint64_t key : gone) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        it->second.overlap = false;
        Queue(it->second, key);
    }
    overlapping_ = std::move(now);
}

namespace {
bool IsTriggerPair(const Collider* a, const Collider* b) {
    return a->isTrigger || b->isTrigger;
}

// The hooks of one side: the collider's object and, when different, its body's object.
void Notify(World& world, Handle selfH, Handle otherH, bool trigger, bool enter,
            const Collision* collision) {
    auto* self = static_cast<Collider*>(world.ComponentAt(selfH));
    auto* other = static_cast<Collider*>(world.ComponentAt(otherH));
    if (!self || !other) return;
    GameObject* targets[2] = {self->gameObject(), nullptr};
    // A body on a parent object hears of its child colliders' contacts too; a body on the same
    // object is not told twice.
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != targets[0])
        targets[1] = rb->gameObject();
    for (GameObject* target : targets) {
        if (!target || !target->activeInHierarchy()) continue;
        // Handles are copied first, because a hook may add or remove components while the list is
        // being walked.
        std::vector<Handle> comps;
        comps.reserve(target->components().size());
        for (Component* c : target->components()) comps.push_back(c->handle());
        for (Handle h : comps) {
            Component* c = world.ComponentAt(h);
            if (!c || !c->IsActiveAndEnabled()) continue;
            if (!world.ComponentAt(otherH)) return;
            if (trigger) {
                if (enter)
                    c->OnTriggerEnter(other);
                else
                    c->OnTriggerExit(other);
            } else {
                if (enter)
                    c->OnCollisionEnter(*collision);
                else
                    c->OnCollisionExit(*collision);
            }
        }
    }
}

// The count must not exceed 2, the size of Collision::contacts.
Collision MakeCollision(Collider* self, Collider* other, Vec2 normalTowardsSelf,
                        Vec2 otherRelativeVelocity, const Vec2* points, const float* separations,
                        int count) {
    Collision c;
    c.collider = other;
    c.otherCollider = self;
    c.rigidbody = other->attachedRigidbody();
    c.otherRigidbody = self->attachedRigidbody();
    c.gameObject = other->gameObject();
    c.relativeVelocity = otherRelativeVelocity;
    c.contactCount = count;
    for (int i = 0; i < count; ++i) c.contacts[i] = {points[i], normalTowardsSelf, separations[i]};
    return c;
}
}  // namespace

void ContactTracker::Send(const Pair& p, bool trigger, bool enter) {
    World& world = p.a->gameObject()->world();
    Handle ha = p.a->handle(), hb = p.b->handle();
    Info info = p.info;
    int count = enter ? info.count : 0;
    if (trigger) {
        Notify(world, ha, hb, true, enter, nullptr);
        Notify(world, hb, ha, true, enter, nullptr);
        return;
    }
    // The stored normal runs from a to b, while each side wants it pointing towards itself. With a
    // above b it is (0, -1): a is told (0, 1) and b (0, -1). Both records are built before the
    // first hook, which may destroy either collider.
    Collision ca =
        MakeCollision(p.a, p.b, -info.normal, info.relative, info.points, info.separations, count);
    Collision cb =
        MakeCollision(p.b, p.a, info.normal, -info.relative, info.points, info.separations, count);
    Notify(world, ha, hb, false, enter, &ca);
    Notify(world, hb, ha, false, enter, &cb);
}

void ContactTracker::Deliver() {
    if (dirty_.empty()) return;
    // Taking the list first leaves anything the hooks queue for the next delivery.
    std::vector<uint64_t> keys = std::move(dirty_);
    dirty_.clear();
    // Keys sort by (lower serial, higher serial): the order the colliders were made.
    std::sort(keys.begin(), keys.end());
    // A pair erased and made again since the last delivery can have queued its key twice.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (uint64_t key : keys)
        if (auto it = pairs_.find(key); it != pairs_.end()) it->second.queued = false;
    // Exits first, so that a lane left and a lane entered in one step end on the entered one.
    for (uint64_t key : keys) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        Pair& p = it->second;
        bool touching = p.contacts > 0 || p.overlap;
        // If isTrigger changed on a queued pair that still touches, it gets an exit of the old
        // kind here and an enter of the new kind in the next loop.
        if (p.reported && (!touching || IsTriggerPair(p.a, p.b) != p.reportedTrigger)) {
            // Cleared before the hooks run, so a hook that removes the collider does not cause a
            // second exit.
            p.reported = false;
            Pair copy = p;
            Send(copy, copy.reportedTrigger, false);
        }
    }
    for (uint64_t key : keys) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        Pair& p = it->second;
        bool touching = p.contacts > 0 || p.overlap;
        if (!p.reported && touching) {
            // Set before the hooks run, so removing a collider inside its enter hook still sends
            // the matching exit.
            p.reported = true;
            p.reportedTrigger = IsTriggerPair(p.a, p.b);
            Pair copy = p;
            Send(copy, copy.reportedTrigger, true);
        }
    }
    for (uint64_t key : keys) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        const Pair& p = it->second;
        // A pair that began and ended between deliveries lands here without a hook. One queued
        // again by a hook is kept for the next delivery.
        if (!p.reported && !p.queued && p.contacts == 0 && !p.overlap) Erase(key);
    }
}

void ContactTracker::RemoveCollider(Collider* c, bool notify) {
    // Copy: the hooks below may remove further pairs of this collider.
    std::vector<uint64_t> keys = c->pairKeys_;
    std::sort(keys.begin(), keys.end());
    for (uint64_t key : keys) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;
        Pair copy = it->second;
        // Erased before sending, so a hook that comes back here for the same collider finds no
        // pair to report again.
        Erase(key);
        if (copy.reported && notify) Send(copy, copy.reportedTrigger, false);
    }
    c->pairKeys_.clear();
}

bool ContactTracker::IsTouching(const Collider* a, const Collider* b) const {
    if (!a || !b || a == b || a->serial_ == 0 || b->serial_ == 0) return false;
    auto it = pairs_.find(Key(a, b));
    return it != pairs_.end() && it->second.reported;
}

bool ContactTracker::IsTouchingLayers(const Collider* c, uint32_t mask) const {
    if (!c) return false;
    for (uint64_t key : c->pairKeys_) {
        auto it = pairs_.find(key);
        if (it == pairs_.end() || !it->second.reported) continue;
        const Collider* other = it->second.a == c ? it->second.b : it->second.a;
        // The layer is a bit number: layer 3 matches a mask containing 8.
        if ((mask >> other->gameObject()->layer()) & 1u) return true;
    }
    return false;
}

}  // namespace engine
