/*
 * Holds what all collider shapes share: joining and leaving the physics world, and answering
 * queries about the shape. Derived classes supply the geometry through GetPieces, and bounds and
 * OverlapPoint build it afresh from the current world matrix on each call. The touching queries
 * instead read the contacts kept by the physics world, so they are false for a collider that is
 * not registered.
 */
#include "engine/physics/collider.h"

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

DL_REGISTER_COMPONENT(Collider, void)

Collider::~Collider() {
    // Only reached registered when the object model skipped OnDisabled: forget quietly.
    if (physics_) physics_->Remove(this, false);
}

void Collider::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("offset", offset);
    v("isTrigger", isTrigger);
    v("density", density);
    v("friction", friction);
    v("bounciness", bounciness);
}

// The test of physics_ keeps a registered collider from being added twice; with no physics world
// the collider simply stays unregistered.
void Collider::OnEnabled() {
    if (!physics_)
        if (PhysicsWorld* p = PhysicsWorld::Of(this)) p->Add(this);
}

void Collider::OnDisabled() {
    if (physics_) physics_->Remove(this);
}

// The stored body is used only while the collider is registered and not pending; otherwise the
// parents are searched on each call.
Rigidbody* Collider::attachedRigidbody() const {
    if (physics_ && !pending_) return attached_;
    return gameObject()->GetComponentInParent<Rigidbody>();
}

// The base contributes only the offset. Derived shapes mix their own dimensions on top of this
// value.
uint64_t Collider::ShapeHash() const {
    return Mix(14695981039346656037ull, offset);
}

Bounds Collider::bounds() const {
    std::vector<ShapePiece> pieces;
    GetPieces(gameObject()->worldMatrix(), pieces);
    bool any = false;
    Vec2 lo, hi;
    auto add = [&](Vec2 p, float r) {
        Vec2 a = p - Vec2(r, r), b = p + Vec2(r, r);
        // The first point sets both corners, so the box does not stretch to take in the origin. A
        // disc of radius 0.5 at (2, 1) gives (1.5, 0.5) to (2.5, 1.5).
        if (!any) {
            lo = a;
            hi = b;
            any = true;
            return;
        }
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
    };
    for (const ShapePiece& piece : pieces)
        for (Vec2 p : piece.points)
            add(p, piece.kind == ShapePiece::Kind::Circle ? piece.radius : 0.0f);
    if (!any) return Bounds(gameObject()->position().xy(), {});
    return Bounds::FromMinMax(lo, hi);
}

bool Collider::OverlapPoint(Vec2 p) const {
    if (!IsActiveAndEnabled()) return false;
    std::vector<ShapePiece> pieces;
    GetPieces(gameObject()->worldMatrix(), pieces);
    for (const ShapePiece& piece : pieces) {
        if (piece.kind == ShapePiece::Kind::Circle) {
            if (!piece.points.empty() &&
                (p - piece.points[0]).SqrLength() <= piece.radius * piece.radius)
                return true;
        } else if (piece.kind == ShapePiece::Kind::Polygon && piece.points.size() >= 3) {
            // Inside a convex polygon of either winding: on one side of every edge.
            int sign = 0;
            bool inside = true;
            size_t n = piece.points.size();
            for (size_t i = 0; i < n && inside; ++i) {
                // The sign tells on which side of the edge p lies. For a unit square round the
                // origin, the point (2, 0) gets opposite signs from the bottom and right edges, so
                // it is outside.
                float c = Cross(piece.points[(i + 1) % n] - piece.points[i], p - piece.points[i]);
                int s = c > 0 ? 1 : c < 0 ? -1 : 0;
                // A point on the line of an edge leaves the decision to the other edges, so points
                // on the outline count as inside.
                if (s == 0) continue;
                if (sign == 0)
                    sign = s;
                else if (s != sign)
                    inside = false;
            }
            if (inside) return true;
        }
    }
    return false;
}

bool Collider::IsTouching(const Collider* other) const {
    // Both colliders must be registered with the same world, as its contact list knows no others.
    return physics_ && other && other->physics_ == physics_ &&
           physics_->contacts().IsTouching(this, other);
}

bool Collider::IsTouchingLayers(uint32_t layerMask) const {
    return physics_ && physics_->contacts().IsTouchingLayers(this, layerMask);
}

}  // namespace engine
