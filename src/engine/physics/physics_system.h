#pragma once
// The physics subsystem: one Box2D world per game world, stepped at the fixed step. Each step:
// kinematic bodies and static colliders follow their objects and moved dynamic bodies are
// teleported; the world steps; simulated bodies write their poses back; then the contacts that
// began or ended are delivered to the colliders' objects (and their bodies' objects) as trigger
// or collision hooks, in the order the colliders were made.
#include <memory>

#include "engine/core/math.h"
#include "engine/core/system.h"

namespace engine {

class PhysicsWorld;
class World;
struct EngineOptions;

class PhysicsSystem final : public System {
  public:
    explicit PhysicsSystem(World& world);
    // For world.AddSystem<PhysicsSystem>(): joins the current world.
    PhysicsSystem();
    ~PhysicsSystem() override;
    static std::unique_ptr<System> Create(World& world, const EngineOptions& options);

    void FixedStep(World& world, float dt) override;

    int velocityIterations = 8;
    int positionIterations = 3;
    Vec2 gravity() const;
    void SetGravity(Vec2 g);
    // Bodies at rest stop being simulated until something touches them (on by default).
    void SetAllowSleeping(bool allow);

    // Threads that help every world's step through its independent islands and contacts, for the
    // whole process (the results are the same for any number): -1, the default, is none (see
    // kDefaultThreads in physics_world.cpp); 0 steps on the calling thread only. Set between steps.
    static void SetWorkerThreads(int threads);

    int bodyCount() const;     // Box2D bodies, static ones of colliders included
    int contactCount() const;  // Box2D contacts
    PhysicsWorld& impl() { return *impl_; }

  private:
    std::unique_ptr<PhysicsWorld> impl_;
};

}  // namespace engine
