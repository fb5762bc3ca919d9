#pragma once
// Particles: emitted over time and in bursts from a cone, circle or box, each with a random start
// lifetime, speed, size, colour and rotation, pulled by gravity, coloured and sized over their
// life, and drawn as small sprites. Simulated in the fixed step (0.02 s, deterministic through
// engine::Random) and drawn extrapolated to the frame's time.
//
// The collision module bounces particles off colliders on a layer mask (changeable at run time)
// and reports each contact to the components of the system's object: OnParticleCollision(other),
// then GetCollisionEvents(other, events) lists the points. The trigger module watches a list of
// colliders and reports particles entering (and leaving) them: OnParticleTrigger(), then
// GetTriggerParticles(ParticleTriggerEvent::Enter, particles).
//
// The cone and box emit along the object's x axis (rotated by shape.rotation degrees).
#include <string>
#include <vector>

#include "engine/core/curve.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

class Collider;

struct MinMaxFloat {
    float min = 0, max = 0;
    MinMaxFloat() = default;
    MinMaxFloat(float v) : min(v), max(v) {}
    MinMaxFloat(float a, float b) : min(a), max(b) {}
    void Fields(FieldVisitor& v) {
        v("min", min);
        v("max", max);
    }
    float Pick() const;
};

struct MinMaxColor {
    Color min = Color::White(), max = Color::White();
    void Fields(FieldVisitor& v) {
        v("min", min);
        v("max", max);
    }
    Color Pick() const;
};

struct ParticleBurst {
    float time = 0;
    int count = 10;
    int countMax = 0;  // above count: a random count in count..countMax
    void Fields(FieldVisitor& v) {
        v("time", time);
        v("count", count, Between(0, 10000));
        v("countMax", countMax, Between(0, 10000));
    }
};

struct ParticleEmission {
    float rateOverTime = 10;  // particles per second
    std::vector<ParticleBurst> bursts;
    void Fields(FieldVisitor& v) {
        v("rateOverTime", rateOverTime, Between(0, 10000));
        v("bursts", bursts);
    }
};

enum class ParticleShapeType { Cone, Circle, Box };

struct ParticleShape {
    std::string type = "cone";  // cone, circle, box
    float angle = 25;           // cone: half the opening in degrees; box: spread of directions
    float radius = 0.1f;        // cone and circle: emission radius
    Vec2 boxSize{1, 1};
    float rotation = 0;  // degrees added to the emission direction
    void Fields(FieldVisitor& v) {
        v("type", type);
        v("angle", angle);
        v("radius", radius);
        v("boxSize", boxSize);
        v("rotation", rotation);
    }
};

struct ParticleColorOverLifetime {
    bool enabled = false;
    Gradient gradient;
    void Fields(FieldVisitor& v) {
        v("enabled", enabled);
        v("gradient", gradient);
    }
};

struct ParticleSizeOverLifetime {
    bool enabled = false;
    AnimationCurve curve;  // multiplier of the start size over normalised age
    void Fields(FieldVisitor& v) {
        v("enabled", enabled);
        v("curve", curve);
    }
};

struct ParticleCollision {
    bool enabled = false;
    int collidesWith = -1;   // layer mask
    float dampen = 0;        // fraction of the speed lost at each contact
    float bounce = 1;        // fraction of the speed into the surface that comes back out
    float lifetimeLoss = 0;  // fraction of the start lifetime lost at each contact
    float minKillSpeed = 0;  // particles slower than this after a contact die
    bool sendCollisionMessages = true;
    void Fields(FieldVisitor& v) {
        v("enabled", enabled);
        v("collidesWith", collidesWith);
        v("dampen", dampen);
        v("bounce", bounce);
        v("lifetimeLoss", lifetimeLoss);
        v("minKillSpeed", minKillSpeed);
        v("sendCollisionMessages", sendCollisionMessages);
    }
};

struct ParticleTrigger {
    bool enabled = false;
    bool killOnEnter = false;  // particles that enter a collider vanish after being reported
    std::vector<Ref<Collider>> colliders;
    void Fields(FieldVisitor& v);
};

struct Particle {
    Vec2 position;  // world space, or the object's space when simulating locally
    Vec2 velocity;
    float startLifetime = 1;
    float age = 0;
    float startSize = 0.1f;
    float rotation = 0;  // degrees
    Color startColor;
    bool inside = false;  // inside a trigger collider after the last step
    float remainingLifetime() const { return startLifetime - age; }
};

struct ParticleCollisionEvent {
    Vec2 intersection;
    Vec2 normal;
    Vec2 velocity;  // of the particle when it hit
    Component* collider = nullptr;
};

enum class ParticleTriggerEvent { Enter, Exit, Inside };

class ParticleSystem : public Renderer {
    DL_COMPONENT(ParticleSystem)
  public:
    // ---- main
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0;
    MinMaxFloat startLifetime{1};
    MinMaxFloat startSpeed{2};
    MinMaxFloat startSize{0.1f};
    MinMaxFloat startRotation{0};
    MinMaxColor startColor;
    float gravityModifier = 0;
    std::string simulationSpace = "local";  // local or world
    int maxParticles = 1000;
    std::string stopAction = "none";  // none, disable, destroy: when stopped and empty
    // ---- modules
    ParticleEmission emission;
    ParticleShape shape;
    ParticleColorOverLifetime colorOverLifetime;
    ParticleSizeOverLifetime sizeOverLifetime;
    ParticleCollision collision;
    ParticleTrigger trigger;
    // ---- drawing
    const Sprite* sprite = nullptr;  // null: a soft round dot
    float velocityStretch = 0;       // particles lengthen along their motion (sparks)

    void Fields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnFixedUpdate() override;
    void Draw(Canvas& canvas) override;
    const Sprite* drawnSprite() const override { return sprite; }

    void Play();
    // Stops emitting; the live particles run out (or vanish at once with clear).
    void Stop(bool clear = false);
    void Clear();
    void Emit(int count);
    // One simulation step of dt seconds (the fixed step calls it).
    void Simulate(float dt);

    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return emitting_; }
    bool IsStopped() const { return !playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }
    bool worldSpace() const { return simulationSpace == "world"; }

    // Collision events of the last step with one object; returns how many.
    int GetCollisionEvents(GameObject* other, std::vector<ParticleCollisionEvent>& out) const;
    int collisionEventCount() const { return static_cast<int>(collisions_.size()); }
    // Trigger colliders (trigger.colliders); an index past the end grows the list. Anything that
    // is not a collider clears the slot.
    void SetTriggerCollider(int index, Component* collider);
    Collider* GetTriggerCollider(int index) const;
    int triggerColliderCount() const { return static_cast<int>(trigger.colliders.size()); }
    int GetTriggerParticles(ParticleTriggerEvent type, std::vector<Particle>& out) const;

  private:
    ParticleShapeType ShapeType() const;
    void EmitOne(const Mat2D& m, ParticleShapeType type, bool world);
    void StepEmission(float dt);
    void StepCollisions(std::vector<Vec2>& before);
    void StepTrigger();
    void Deliver();

    std::vector<Particle> particles_;
    bool playing_ = false, emitting_ = false;
    float time_ = 0, emitDebt_ = 0, delayLeft_ = 0;
    float lastStepTime_ = 0;
    bool stepped_ = false;
    struct HitRecord {
        Handle other;
        Handle collider;  // event.collider is filled from it when asked, so it never dangles
        ParticleCollisionEvent event;
    };
    std::vector<HitRecord> collisions_;
    std::vector<Particle> entered_, exited_;
};

}  // namespace engine
