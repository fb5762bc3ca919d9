// When animated bodies leave Box2D's broad phase and when they come back (the boxes of the parked
// ones are ParkedBodies').
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
// A parked body comes back when a simulated body that could meet it is this near (metres, besides
// what that body travels in two steps), and is parked again after this many steps with nothing
// near; the reach is far beyond what an animation moves a limb in one step.
constexpr float kParkReach = 0.5f;
constexpr int64_t kParkAfter = 25;
}  // namespace

// ---------------------------------------------------------------- parking

bool PhysicsWorld::Parkable(const Rigidbody* rb) const {
    const b2Body* b = rb->body_;
    if (!b || rb->bodyType_ != BodyType::Kinematic || rb->velocityDriven_ || rb->moveQueued_ ||
        rb->moveRotQueued_ || rb->moving_ || rb->constraint_ || b->GetContactList())
        return false;
    // A joint to a simulated body is solved with this one: it must stay in the world.
    for (const b2JointEdge* e = b->GetJointList(); e; e = e->next)
        if (e->other->GetType() == b2_dynamicBody) return false;
    return true;
}

void PhysicsWorld::Park(Rigidbody* rb) {
    b2Body* b = rb->body_;
    b->SetEnabled(false);
    parked_.Park(*b, rb->parkedProxies_);
    rb->parked_ = true;
    rb->parkedDirty_ = false;
}

void PhysicsWorld::Unpark(Rigidbody* rb, bool enable) {
    if (!rb->parked_) return;
    parked_.Unpark(rb->parkedProxies_);
    rb->parked_ = false;
    rb->nearStep_ = stepCount_;
    if (enable && rb->body_) rb->body_->SetEnabled(true);
}

void PhysicsWorld::UnparkJointed(b2Body* body) {
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next)
        if (auto* rb = RigidbodyOf(e->other)) Unpark(rb);
}

int PhysicsWorld::ParkedLayerOf(const b2Fixture* f) {
    const Collider* c = ColliderOf(f);
    return c && c->builtLayer_ >= 0 && c->builtLayer_ < Layers::kCount ? c->builtLayer_ : 0;
}

void PhysicsWorld::MarkParkedMoved(Rigidbody* rb) {
    if (!rb->parked_ || rb->parkedDirty_) return;
    rb->parkedDirty_ = true;
    parkedDirty_.push_back(rb);
}

void PhysicsWorld::PlaceParked(Rigidbody* rb) {
    rb->parkedDirty_ = false;
    if (rb->parked_) parked_.Place(*rb->body_, lastDt_, rb->parkedProxies_);
}

void PhysicsWorld::ForgetParkedBoxes(Rigidbody* rb) {
    parked_.ForgetBoxes(rb->parkedProxies_);
}

void PhysicsWorld::PlaceDirtyParked() {
    auto dirty = std::move(parkedDirty_);
    parkedDirty_.clear();
    for (Rigidbody* rb : dirty)
        if (rb->physics_ == this && rb->parkedDirty_) PlaceParked(rb);
}

void PhysicsWorld::UpdateParking(float dt) {
    ++stepCount_;
    // The layers with parked fixtures; a simulated collider that meets none of them is no reason
    // to bring any back.
    const uint32_t animated = parked_.layers();
    std::vector<Rigidbody*> wake;
    if (animated) {
        // Only the parked are looked for: a body still in the world has contacts with what
        // comes near it, and is not parked while it has any.
        const int64_t step = stepCount_;
        auto near = [&wake, step](b2Fixture* f) {
            auto* rb = RigidbodyOf(f->GetBody());
            if (rb && rb->nearStep_ != step) {
                rb->nearStep_ = step;
                wake.push_back(rb);
            }
            return true;
        };
        for (Rigidbody* rb : bodies_) {
            // Debris passing through animated bodies has no reason to bring any back.
            if (!rb || !rb->body_ || rb->bodyType_ != BodyType::Dynamic || !rb->meetsAnimated_)
                continue;
            const b2Body* b = rb->body_;
            const float reach = kParkReach + 2.0f * dt * b->GetLinearVelocity().Length();
            for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                Collider* c = ColliderOf(f);
                if (!c || c->builtLayer_ < 0 || c->builtLayer_ >= Layers::kCount ||
                    !(layerMasks_[c->builtLayer_] & animated))
                    continue;
                for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
                    b2AABB box;
                    f->GetShape()->ComputeAABB(&box, b->GetTransform(), i);
                    box.lowerBound -= b2Vec2(reach, reach);
                    box.upperBound += b2Vec2(reach, reach);
                    parked_.Query(box, layerMasks_[c->builtLayer_] & animated, near);
                }
            }
        }
    }
    for (Rigidbody* rb : wake) Unpark(rb);
    for (Rigidbody* rb : bodies_) {
        if (!rb || rb->parked_ || !rb->body_ || rb->bodyType_ != BodyType::Kinematic) continue;
        if (rb->body_->GetContactList()) rb->nearStep_ = stepCount_;
        if (stepCount_ - rb->nearStep_ > kParkAfter && Parkable(rb)) Park(rb);
    }
}

}  // namespace engine
