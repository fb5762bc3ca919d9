#include "engine/physics/fast_body_guard.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The farthest point of the body's shapes from its centre of mass, from the boxes Box2D keeps.
float Radius(const b2Body* body) {
    const b2Vec2 c = body->GetWorldCenter();
    float r2 = 0;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            const b2AABB& box = f->GetAABB(i);
            const float dx =
                std::max(std::abs(box.lowerBound.x - c.x), std::abs(box.upperBound.x - c.x));
            const float dy =
                std::max(std::abs(box.lowerBound.y - c.y), std::abs(box.upperBound.y - c.y));
            r2 = std::max(r2, dx * dx + dy * dy);
        }
    return std::sqrt(r2);
}

b2Sweep SweepOf(const b2Body* body, b2Vec2 fromCenter, float fromAngle) {
    b2Sweep s;
    s.localCenter = body->GetLocalCenter();
    s.c0 = fromCenter;
    s.a0 = fromAngle;
    s.c = body->GetWorldCenter();
    s.a = body->GetAngle();
    s.alpha0 = 0;
    return s;
}

// The distance between two shapes' cores (their skins left out).
float Apart(const b2DistanceProxy& a, const b2Transform& at, const b2DistanceProxy& b,
            const b2Transform& bt) {
    b2DistanceInput in;
    in.proxyA = a;
    in.proxyB = b;
    in.transformA = at;
    in.transformB = bt;
    in.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput out;
    b2Distance(&out, &cache, &in);
    return out.distance;
}

// A joint that keeps its two bodies from colliding (as Box2D's own pairing rule).
bool JointedApart(b2Body* a, const b2Body* b) {
    for (const b2JointEdge* e = a->GetJointList(); e; e = e->next)
        if (e->other == b && !e->joint->GetCollideConnected()) return true;
    return false;
}

}  // namespace

bool FastBodyGuard::Before(b2World& world, float dt) {
    starts_.clear();
    bool bullets = false;
    if (dt <= 0) return false;
    const b2Vec2 gravity = world.GetGravity();
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() != b2_dynamicBody || !b->IsAwake() || !b->IsEnabled()) continue;
        if (b->IsBullet()) {
            bullets = true;
            continue;
        }
        // How far the step will move it (gravity included; a push between steps is not known
        // here, so the reach has room to spare).
        const b2Vec2 v = b->GetLinearVelocity() + dt * b->GetGravityScale() * gravity;
        const float travel = dt * v.Length();
        if (travel < kReach && travel + dt * std::abs(b->GetAngularVelocity()) * Radius(b) < kReach)
            continue;
        const b2Vec2 center = b->GetWorldCenter();
        starts_.push_back({b, center.x, center.y, b->GetAngle()});
    }
    return bullets;
}

void FastBodyGuard::After(Surroundings& around, float dt) {
    putBack_ = 0;
    for (const Start& s : starts_) {
        b2Body* b = s.body;
        const b2Vec2 center(s.centerX, s.centerY);
        // Held back by what it met in the step.
        const float moved =
            (b->GetWorldCenter() - center).Length() + std::abs(b->GetAngle() - s.angle) * Radius(b);
        if (moved < kReach) continue;
        const b2Sweep sweep = SweepOf(b, center, s.angle);
        const float t = FirstTouch(around, b, sweep, dt);
        if (t >= 1) continue;
        b2Transform at;
        sweep.GetTransform(&at, t);
        b->SetTransform(at.p, sweep.a0 + t * (sweep.a - sweep.a0));
        ++putBack_;
    }
    starts_.clear();
}

float FastBodyGuard::FirstTouch(Surroundings& around, b2Body* body, const b2Sweep& sweep,
                                float dt) {
    b2Transform start, end;
    sweep.GetTransform(&start, 0);
    sweep.GetTransform(&end, 1);
    b2AABB way;
    bool solid = false;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB from, to;
            f->GetShape()->ComputeAABB(&from, start, i);
            f->GetShape()->ComputeAABB(&to, end, i);
            from.Combine(to);
            if (solid)
                way.Combine(from);
            else
                way = from;
            solid = true;
        }
    }
    if (!solid) return 1;

    found_.clear();
    around.StillShapesNear(body, way, found_);

    float first = 1;
    for (b2Fixture* g : found_) {
        b2Body* other = g->GetBody();
        if (JointedApart(body, other)) continue;
        // An animated body moved at its velocity over the step.
        const b2Vec2 otherVelocity = other->GetLinearVelocity();
        const float otherTurn = other->GetAngularVelocity();
        const b2Sweep otherSweep = SweepOf(other, other->GetWorldCenter() - dt * otherVelocity,
                                           other->GetAngle() - dt * otherTurn);
        b2Transform otherStart;
        otherSweep.GetTransform(&otherStart, 0);
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->IsSensor() || !around.Meet(f, g)) continue;
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
                for (int j = 0; j < g->GetShape()->GetChildCount(); ++j) {
                    // Out of the way altogether (the query went by the broad phase's wider
                    // boxes).
                    if (!b2TestOverlap(way, g->GetAABB(j))) continue;
                    b2TOIInput in;
                    in.proxyA.Set(f->GetShape(), i);
                    in.proxyB.Set(g->GetShape(), j);
                    // Shapes within each other's skin at the start made a touching contact,
                    // which the step solved: the body landed, lies or slides there.
                    if (Apart(in.proxyA, start, in.proxyB, otherStart) <
                        in.proxyA.m_radius + in.proxyB.m_radius)
                        continue;
                    in.sweepA = sweep;
                    in.sweepB = otherSweep;
                    in.tMax = first;
                    b2TOIOutput out;
                    b2TimeOfImpact(&out, &in);
                    if (out.state == b2TOIOutput::e_touching && out.t < first) first = out.t;
                }
        }
    }
    return first;
}

}  // namespace engine
