/*
 * Ties a PhysicsWorld to a game world's fixed step and forwards settings and counts to it.
 * Construction registers the physics components already enabled; later ones join through their own
 * enable hooks.
 */
#include "engine/physics/physics_system.h"

#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

DL_REGISTER_SYSTEM(PhysicsSystem, 300)

PhysicsSystem::PhysicsSystem(World& world) : impl_(std::make_unique<PhysicsWorld>(world)) {
    // Components enabled before the system existed join now, in the order they were made.
    for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
        if (rb->IsActiveAndEnabled()) impl_->Add(rb);
    // Colliders get their serials as they are added, so this order later decides the order of
    // overlap results.
    for (Collider* c : world.FindObjectsOfType<Collider>())
        if (c->IsActiveAndEnabled()) impl_->Add(c);
    for (Joint* j : world.FindObjectsOfType<Joint>())
        if (j->IsActiveAndEnabled()) impl_->Add(j);
}

// There must be a current world, as the pointer is dereferenced at once.
PhysicsSystem::PhysicsSystem() : PhysicsSystem(*World::Current()) {}

// Defined here because unique_ptr needs the complete PhysicsWorld to delete it, and the header
// only declares it.
PhysicsSystem::~PhysicsSystem() = default;

std::unique_ptr<System> PhysicsSystem::Create(World& world, const EngineOptions&) {
    return std::make_unique<PhysicsSystem>(world);
}

void PhysicsSystem::SetWorkerThreads(int threads) {
    PhysicsWorld::SetWorkerThreads(threads);
}

void PhysicsSystem::FixedStep(World&, float dt) {
    impl_->Step(dt, velocityIterations, positionIterations);
}

Vec2 PhysicsSystem::gravity() const {
    return FromB2(impl_->world().GetGravity());
}

void PhysicsSystem::SetGravity(Vec2 g) {
    impl_->world().SetGravity(ToB2(g));
}

void PhysicsSystem::SetAllowSleeping(bool allow) {
    impl_->world().SetAllowSleeping(allow);
}

int PhysicsSystem::bodyCount() const {
    return impl_->world().GetBodyCount() - 1;
}  // the world anchor aside

int PhysicsSystem::contactCount() const {
    return impl_->world().GetContactCount();
}

}  // namespace engine
