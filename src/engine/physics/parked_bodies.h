#pragma once
// Private to the physics layer: the fixtures of bodies taken out of Box2D's broad phase (parked),
// filed by layer in trees of their own, for the queries and the overlap pass to find and for the
// step to bring back when something comes near. Which bodies park and when is the step's rule
// (PhysicsWorld::UpdateParking); this holds their boxes.
#include <box2d/box2d.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/layers.h"

namespace engine {

class ParkedBodies {
  public:
    // Where one body's fixtures are filed: (layer, proxy id) for every child of every fixture.
    // The body's owner keeps it between Park and Unpark.
    using Proxies = std::vector<std::pair<int, int>>;
    // The layer a fixture is filed under (0 to Layers::kCount - 1).
    using LayerOf = int (*)(const b2Fixture* fixture);

    explicit ParkedBodies(LayerOf layerOf) : layerOf_(layerOf) {}
    ParkedBodies(const ParkedBodies&) = delete;
    ParkedBodies& operator=(const ParkedBodies&) = delete;

    // Files every child of the body's fixtures at the body's transform, into `proxies` (empty).
    void Park(b2Body& body, Proxies& proxies);
    // Takes them out of the trees and clears `proxies`.
    void Unpark(Proxies& proxies);
    // The boxes follow the body's transform now. The tree is stretched the way the body travels
    // in a step of dt, as Box2D's is, so a walk files them again less often; a box is worked out
    // again only where the body's shift and turn since the last one could leave the tree's box
    // wrong (too small, or too large).
    void Place(const b2Body& body, float dt, const Proxies& proxies);
    // The shapes changed in place: the next Place works every box out again.
    void ForgetBoxes(const Proxies& proxies);

    int count(int layer) const { return layers_[layer].count; }
    // The layers that have parked fixtures, one bit each.
    uint32_t layers() const;

    // Every parked fixture of `layers` whose tree box overlaps `box`, layer by layer in order:
    // report(fixture) returns false to stop; false once it did.
    template <class Report>
    bool Query(const b2AABB& box, uint32_t layers, Report& report) const;
    // A ray over the parked fixtures of `layers`, as b2DynamicTree::RayCast walks it:
    // cast(input, fixture, child) gives the new maximum fraction (0 stops, the input's own
    // passes the fixture by).
    template <class Cast>
    void RayCast(const b2RayCastInput& input, uint32_t layers, Cast& cast) const;

  private:
    struct Proxy {
        b2Fixture* fixture = nullptr;
        int child = 0;
        // The shape's box as last worked out, the body's transform then, the box the tree keeps,
        // and how far the shape reaches from the body's origin (below 0: not known, the box is
        // worked out at the next Place).
        b2AABB box;
        b2Transform at;
        b2AABB fat;
        float reach = -1;
    };
    struct Layer {
        b2DynamicTree tree;
        std::vector<Proxy> proxies;  // by proxy id
        int count = 0;
    };

    LayerOf layerOf_;
    Layer layers_[Layers::kCount];
};

template <class Report>
bool ParkedBodies::Query(const b2AABB& box, uint32_t layers, Report& report) const {
    struct Walk {
        const std::vector<Proxy>* proxies = nullptr;
        Report* report = nullptr;
        bool stopped = false;
        bool QueryCallback(int32 id) {
            stopped = !(*report)((*proxies)[static_cast<size_t>(id)].fixture);
            return !stopped;
        }
    } walk;
    walk.report = &report;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        const Layer& l = layers_[layer];
        if (l.count == 0 || !((layers >> layer) & 1u)) continue;
        walk.proxies = &l.proxies;
        l.tree.Query(&walk, box);
        if (walk.stopped) return false;
    }
    return true;
}

template <class Cast>
void ParkedBodies::RayCast(const b2RayCastInput& input, uint32_t layers, Cast& cast) const {
    struct Walk {
        const std::vector<Proxy>* proxies = nullptr;
        Cast* cast = nullptr;
        float RayCastCallback(const b2RayCastInput& in, int32 id) {
            const Proxy& p = (*proxies)[static_cast<size_t>(id)];
            return (*cast)(in, p.fixture, p.child);
        }
    } walk;
    walk.cast = &cast;
    for (int layer = 0; layer < Layers::kCount; ++layer) {
        const Layer& l = layers_[layer];
        if (l.count == 0 || !((layers >> layer) & 1u)) continue;
        walk.proxies = &l.proxies;
        l.tree.RayCast(&walk, input);
    }
}

}  // namespace engine
