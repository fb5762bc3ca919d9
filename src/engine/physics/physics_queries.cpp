// The layer's queries over every collider, the parked ones included: boxes, rays, and the
// shapes near a fast body; and the layer index that answers a query of the ground's layers from
// its lists.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Answers box, ray and point queries from two places: the Box2D world's broad phase, then parked_,
// which holds the animated bodies taken out of that world. Index, Unindex and IndexBody keep a
// second source, a list of static colliders for each layer and a count of the non-static ones.
// StaticOnly reads both to tell QueryLayers when the lists alone can answer. The lists are used
// only once SyncColliders has set layersSeen_. Where QueryShapesOf gives a fixture separate
// pieces, rays and points are tested against those instead of its own shape.
bool PhysicsWorld::RayCastFixture(const b2Fixture* f, b2RayCastOutput* out,
                                  const b2RayCastInput& in, int child) {
    const std::vector<const b2Shape*>* shapes = QueryShapesOf(f);
    if (!shapes) return f->RayCast(out, in, child);
    // The nearest of its pieces' hits.
    const b2Transform& xf = f->GetBody()->GetTransform();
    bool hit = false;
    for (const b2Shape* s : *shapes)
        for (int i = 0; i < s->GetChildCount(); ++i) {
            b2RayCastOutput o;
            // Strictly nearer, so the first piece wins a tie: hits at 0.6, 0.4 and 0.4 leave the
            // second one's normal and fraction. With no hit, out stays as the caller had it.
            if (s->RayCast(&o, in, xf, i) && (!hit || o.fraction < out->fraction)) {
                *out = o;
                hit = true;
            }
        }
    return hit;
}

// A fixture with pieces contains the point when at least one piece does; its own shape is then not
// asked.
bool PhysicsWorld::TestPoint(const b2Fixture* f, const b2Vec2& worldPoint) {
    const std::vector<const b2Shape*>* shapes = QueryShapesOf(f);
    if (!shapes) return f->TestPoint(worldPoint);
    const b2Transform& xf = f->GetBody()->GetTransform();
    for (const b2Shape* s : *shapes)
        if (s->TestPoint(xf, worldPoint)) return true;
    return false;
}

// Compares boxes only, so what it reports is a candidate and not a sure touch. A false from report
// ends the walk over all layers, and is passed on as the return value.
template <class Report>
bool PhysicsWorld::QueryStatic(const b2AABB& box, uint32_t layers, Report& report) const {
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        if (!((layers >> layer) & 1u)) continue;
        for (const Collider* c : staticOn_[layer])
            for (b2Fixture* f : c->fixtures_)
                for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
                    if (b2TestOverlap(f->GetAABB(i), box)) {
                        if (!report(f)) return false;
                        // One overlapping child is enough: a fixture of several children is
                        // reported once.
                        break;
                    }
    }
    return true;
}

// parkedLayers narrows only the parked half; fixtures in the Box2D world are reported whatever
// their layer.
void PhysicsWorld::QueryAABB(b2QueryCallback* callback, const b2AABB& box,
                             uint32_t parkedLayers) const {
    struct Stop final : b2QueryCallback {
        b2QueryCallback* inner = nullptr;
        bool stopped = false;
        bool ReportFixture(b2Fixture* f) override {
            // b2World::QueryAABB returns nothing, so the callback's wish to stop is remembered
            // here; without it the parked fixtures would still be reported afterwards.
            stopped = !inner->ReportFixture(f);
            return !stopped;
        }
    } stop;
    stop.inner = callback;
    world_.QueryAABB(&stop, box);
    if (stop.stopped) return;
    auto report = [callback](b2Fixture* f) { return callback->ReportFixture(f); };
    parked_.Query(box, parkedLayers, report);
}

// Can be called again after a change of layer or body type, as the old entry goes first. A
// collider without a body or fixtures stays out of the index.
void PhysicsWorld::Index(Collider* c) {
    Unindex(c);
    if (!c->body_ || c->fixtures_.empty()) return;
    const int layer = std::clamp(c->builtLayer_, 0, Layers::kCount - 1);
    c->indexLayer_ = layer;
    if (c->body_->GetType() == b2_staticBody) {
        c->indexSlot_ = static_cast<int>(staticOn_[layer].size());
        staticOn_[layer].push_back(c);
    } else {
        // Slot -1 marks a collider that is counted but not listed; Unindex tells the two kinds
        // apart by it.
        c->indexSlot_ = -1;
        ++movingOn_[layer];
    }
}

// Goes by the layer and slot stored at indexing, not by builtLayer_ or the body's type, which may
// have changed since: SyncColliders sets the new layer before it calls Index.
void PhysicsWorld::Unindex(Collider* c) {
    if (c->indexLayer_ < 0) return;
    const int layer = c->indexLayer_;
    if (c->indexSlot_ < 0) {
        --movingOn_[layer];
    } else {
        std::vector<Collider*>& list = staticOn_[layer];
        Collider* last = list.back();
        // The last entry fills the gap, so removal takes constant time but does not keep the
        // order: taking A out of [A, B, C] gives [C, B], with C's slot now 0. If c is itself the
        // last, its slot is reset below.
        list[static_cast<size_t>(c->indexSlot_)] = last;
        last->indexSlot_ = c->indexSlot_;
        list.pop_back();
    }
    c->indexLayer_ = -1;
    c->indexSlot_ = -1;
}

void PhysicsWorld::IndexBody(b2Body* body) {
    // A collider may own several fixtures of the body; acting on its first one alone indexes it
    // once.
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        if (Collider* c = ColliderOf(f); c && c->fixtures_.front() == f) Index(c);
}

// True for an empty mask once the layers have been seen; QueryStatic then reports nothing.
bool PhysicsWorld::StaticOnly(uint32_t layers) const {
    if (!layersSeen_) return false;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        if (!((layers >> layer) & 1u)) continue;
        // Something may have moved onto the layer since the lists were last sure.
        if (movingOn_[layer] != 0 || parked_.count(layer) != 0 ||
            GameObject::LayerEntries(layer) != layerEntriesSeen_[layer])
            return false;
    }
    return true;
}

void PhysicsWorld::QueryLayers(b2QueryCallback* callback, const b2AABB& box,
                               uint32_t layers) const {
    // The walk b2World::QueryAABB makes over its tree, with the layer test before the report.
    struct Filter {
        b2QueryCallback* inner = nullptr;
        uint32_t layers = 0;
        bool stopped = false;
        bool Report(b2Fixture* f) {
            const Collider* c = ColliderOf(f);
            // The object's present layer decides, not the built one, so a collider whose object
            // has left the layer since the last sync is dropped here.
            if (!c || !((layers >> c->gameObject()->layer()) & 1u)) return true;
            stopped = !inner->ReportFixture(f);
            return !stopped;
        }
    };
    struct Simulated {
        const b2BroadPhase* broadPhase = nullptr;
        Filter* filter = nullptr;
        bool QueryCallback(int32 id) {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(id));
            return filter->Report(proxy->fixture);
        }
    } simulated;
    Filter filter;
    filter.inner = callback;
    filter.layers = layers;
    if (StaticOnly(layers)) {
        // The lists hold every collider these layers have: their fixtures' own boxes (a little
        // wider than the shapes, as the tree's are) are all there is to look at.
        b2AABB wide = box;
        // The tree pads its boxes by this margin, while GetAABB gives the unpadded ones. Padding
        // the query box instead finds the same overlaps: a fixture just under one margin away is
        // reported on either path.
        wide.lowerBound -= b2Vec2(b2_aabbExtension, b2_aabbExtension);
        wide.upperBound += b2Vec2(b2_aabbExtension, b2_aabbExtension);
        auto report = [&filter](b2Fixture* f) { return filter.Report(f); };
        QueryStatic(wide, layers, report);
        return;
    }
    simulated.broadPhase = &world_.GetContactManager().m_broadPhase;
    simulated.filter = &filter;
    simulated.broadPhase->Query(&simulated, box);
    if (filter.stopped) return;
    auto report = [&filter](b2Fixture* f) { return filter.Report(f); };
    parked_.Query(box, layers, report);
}

void PhysicsWorld::RayCast(b2RayCastCallback* callback, const b2Vec2& from, const b2Vec2& to,
                           uint32_t parkedLayers) const {
    // The walk Box2D makes over its tree (b2World::RayCast), with the capsules' own ray cast.
    struct Simulated {
        const b2BroadPhase* broadPhase = nullptr;
        b2RayCastCallback* inner = nullptr;
        float RayCastCallback(const b2RayCastInput& input, int32 id) {
            const auto* proxy = static_cast<const b2FixtureProxy*>(broadPhase->GetUserData(id));
            b2RayCastOutput out;
            // A miss hands back the current length, so the ray is neither shortened nor ended.
            if (!RayCastFixture(proxy->fixture, &out, input, proxy->childIndex))
                return input.maxFraction;
            const float fraction = out.fraction;
            // The fraction runs along the whole of p1 to p2, even when maxFraction is shorter:
            // from (0, 0) to (10, 0), 0.3 gives (3, 0).
            const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return inner->ReportFixture(proxy->fixture, point, out.normal, fraction);
        }
    } simulated;
    simulated.broadPhase = &world_.GetContactManager().m_broadPhase;
    simulated.inner = callback;
    {
        b2RayCastInput input;
        input.p1 = from;
        input.p2 = to;
        input.maxFraction = 1.0f;
        simulated.broadPhase->RayCast(&simulated, input);
    }
    // The same walk over the parked trees.
    auto parked = [callback](const b2RayCastInput& input, b2Fixture* f, int child) {
        b2RayCastOutput out;
        if (!RayCastFixture(f, &out, input, child)) return input.maxFraction;
        const float fraction = out.fraction;
        const b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        return callback->ReportFixture(f, point, out.normal, fraction);
    };
    b2RayCastInput input;
    input.p1 = from;
    input.p2 = to;
    input.maxFraction = 1.0f;
    parked_.RayCast(input, parkedLayers, parked);
}

// Appends to out without clearing it, and picks by boxes, so the caller gets candidates.
void PhysicsWorld::StillShapesNear(const b2Body* body, const b2AABB& box,
                                   std::vector<b2Fixture*>& out) {
    const Rigidbody* rb = RigidbodyOf(body);
    uint32_t meets = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const Collider* c = ColliderOf(f);
        // Joins the masks of all the body's fixtures: 0b0011 and 0b0100 give 0b0111. A fixture
        // without a collider or a valid layer counts as meeting every layer, so nothing is missed
        // on its account.
        meets |= c && c->builtLayer_ >= 0 && c->builtLayer_ < Layers::kCount
                     ? layerMasks_[c->builtLayer_]
                     : ~0u;
    }
    if (rb && !rb->meetsAnimated() && layersSeen_) {
        // It passes through animated bodies: only static shapes can stop it, and the lists of
        // those are at hand (the broad phase would walk the whole heap around it).
        auto keep = [&out](b2Fixture* g) {
            out.push_back(g);
            return true;
        };
        QueryStatic(box, meets, keep);
        return;
    }
    struct Collect final : b2QueryCallback {
        std::vector<b2Fixture*>* out = nullptr;
        const b2Body* self = nullptr;
        bool ReportFixture(b2Fixture* g) override {
            const b2Body* other = g->GetBody();
            // Kinematic bodies pass as well as static ones, since this path also serves bodies
            // that animated ones can stop.
            if (other != self && other->GetType() != b2_dynamicBody && !g->IsSensor())
                out->push_back(g);
            return true;
        }
    } collect;
    collect.out = &out;
    collect.self = body;
    // The tree's walk skips the parts that hold only dynamic bodies (a falling heap's limbs).
    world_.QueryStillAABB(&collect, box);
}

}  // namespace engine
