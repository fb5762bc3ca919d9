#include "engine/physics/parked_bodies.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// How far a shape's corners (a circle's centre) lie from its body's origin at most, its skin
// left out.
float Reach(const b2Shape& shape, int child) {
    float r2 = 0;
    switch (shape.GetType()) {
        case b2Shape::e_circle:
            r2 = static_cast<const b2CircleShape&>(shape).m_p.LengthSquared();
            break;
        case b2Shape::e_polygon: {
            const auto& polygon = static_cast<const b2PolygonShape&>(shape);
            for (int i = 0; i < polygon.m_count; ++i)
                r2 = std::max(r2, polygon.m_vertices[i].LengthSquared());
            break;
        }
        case b2Shape::e_edge: {
            const auto& edge = static_cast<const b2EdgeShape&>(shape);
            r2 = std::max(edge.m_vertex1.LengthSquared(), edge.m_vertex2.LengthSquared());
            break;
        }
        case b2Shape::e_chain: {
            b2EdgeShape edge;
            static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
            r2 = std::max(edge.m_vertex1.LengthSquared(), edge.m_vertex2.LengthSquared());
            break;
        }
        default:
            return -1;
    }
    return std::sqrt(r2);
}

// Whether b2DynamicTree::MoveProxy, given the proxy's box at the body's transform xf, would
// leave the tree as it is, known without working the box out: no corner moved further than
// the body's shift plus the reach times the chord of its turn since the box was last worked out,
// so the new box lies within that much of the old one. The tree keeps its box when that box
// holds the new one and is not too large for it (more than four margins beyond it, the
// forecast of the travel aside); both are checked for every box within that distance, with room
// for the rounding of the tree's own sums.
// box: the box at transform `at`; fat: the tree's; reach: see Reach.
bool TreeKeeps(const b2AABB& box, const b2AABB& fat, const b2Transform& at, float reach,
               const b2Transform& xf, b2Vec2 travel) {
    const b2Vec2 turn(xf.q.c - at.q.c, xf.q.s - at.q.s);
    const float extent = std::max({std::abs(box.lowerBound.x), std::abs(box.lowerBound.y),
                                   std::abs(box.upperBound.x), std::abs(box.upperBound.y)});
    const float shift = (xf.p - at.p).Length() + reach * turn.Length() + 1e-5f * (1.0f + extent);
    const float margin = 5.0f * b2_aabbExtension;
    const b2Vec2 d = b2_aabbMultiplier * travel;
    return fat.lowerBound.x <= box.lowerBound.x - shift &&
           fat.lowerBound.y <= box.lowerBound.y - shift &&
           box.upperBound.x + shift <= fat.upperBound.x &&
           box.upperBound.y + shift <= fat.upperBound.y &&
           box.lowerBound.x + shift - margin + std::min(d.x, 0.0f) <= fat.lowerBound.x &&
           box.lowerBound.y + shift - margin + std::min(d.y, 0.0f) <= fat.lowerBound.y &&
           fat.upperBound.x <= box.upperBound.x - shift + margin + std::max(d.x, 0.0f) &&
           fat.upperBound.y <= box.upperBound.y - shift + margin + std::max(d.y, 0.0f);
}
}  // namespace

void ParkedBodies::Park(b2Body& body, Proxies& proxies) {
    const b2Transform& xf = body.GetTransform();
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, xf, i);
            const int layer = std::clamp(layerOf_(f), 0, Layers::kCount - 1);
            Layer& l = layers_[layer];
            const int id = l.tree.CreateProxy(box, nullptr);
            if (static_cast<size_t>(id) >= l.proxies.size())
                l.proxies.resize(static_cast<size_t>(id) + 1);
            Proxy& p = l.proxies[static_cast<size_t>(id)];
            p = Proxy{};
            p.fixture = f;
            p.child = i;
            p.box = box;
            p.at = xf;
            p.fat = l.tree.GetFatAABB(id);
            p.reach = Reach(*f->GetShape(), i);
            ++l.count;
            proxies.emplace_back(layer, id);
        }
}

void ParkedBodies::Unpark(Proxies& proxies) {
    for (auto [layer, id] : proxies) {
        Layer& l = layers_[layer];
        l.tree.DestroyProxy(id);
        l.proxies[static_cast<size_t>(id)] = {};
        --l.count;
    }
    proxies.clear();
}

void ParkedBodies::Place(const b2Body& body, float dt, const Proxies& proxies) {
    const b2Transform& xf = body.GetTransform();
    const b2Vec2 travel = dt * body.GetLinearVelocity();
    for (auto [layer, id] : proxies) {
        Layer& l = layers_[layer];
        Proxy& p = l.proxies[static_cast<size_t>(id)];
        // Nine placings in ten leave the tree as it is; those are known without the box.
        if (p.reach >= 0 && TreeKeeps(p.box, p.fat, p.at, p.reach, xf, travel)) continue;
        b2AABB box;
        p.fixture->GetShape()->ComputeAABB(&box, xf, p.child);
        if (l.tree.MoveProxy(id, box, travel)) p.fat = l.tree.GetFatAABB(id);
        p.box = box;
        p.at = xf;
        if (p.reach < 0) p.reach = Reach(*p.fixture->GetShape(), p.child);
    }
}

void ParkedBodies::ForgetBoxes(const Proxies& proxies) {
    for (auto [layer, id] : proxies) layers_[layer].proxies[static_cast<size_t>(id)].reach = -1;
}

uint32_t ParkedBodies::layers() const {
    uint32_t mask = 0;
    for (int layer = 0; layer < Layers::kCount; ++layer)
        if (layers_[layer].count > 0) mask |= 1u << layer;
    return mask;
}

}  // namespace engine
