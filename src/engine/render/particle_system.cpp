/*
 * Runs a 2D particle effect on the fixed step and draws it in between. Play opens the emission
 * clock, and each Simulate call then emits, moves, collides, drops the expired, updates trigger
 * state, calls the handlers and last checks whether the effect is spent. Two flags carry the life
 * cycle: emitting_ means new particles may still come, playing_ means the effect has not finished.
 * Particles are stored in world space or in the object's space, and the collision and trigger
 * tests convert to world space. Collision and trigger records last until the next Simulate, so
 * handlers can query them.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/canvas.h"
#include "engine/render/particle_physics.h"

namespace engine {

DL_REGISTER_COMPONENT(ParticleSystem, Renderer)

namespace {
constexpr float kGravity = 9.81f;
// Unit vector at an angle counted from +x towards +y: 0 gives (1, 0) and 90 gives (0, 1).
Vec2 Dir(float degrees) {
    return {std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)};
}
}  // namespace

void ParticleTrigger::Fields(FieldVisitor& v) {
    v("enabled", enabled);
    v("killOnEnter", killOnEnter);
    v("colliders", colliders);
}

float MinMaxFloat::Pick() const {
    return min == max ? min : Random::Range(min, max);
}

// One random value blends all channels together, so the result lies on the line between the two
// colours rather than mixing channels independently.
Color MinMaxColor::Pick() const {
    if (min == max) return min;
    return Lerp(min, max, Random::Value());
}

void ParticleSystem::Fields(FieldVisitor& v) {
    Renderer::Fields(v);
    v("duration", duration, Between(0, 3600));
    v("loop", loop);
    v("playOnAwake", playOnAwake);
    v("startDelay", startDelay, Between(0, 3600));
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startRotation", startRotation);
    v("startColor", startColor);
    v("gravityModifier", gravityModifier);
    v("simulationSpace", simulationSpace);
    v("maxParticles", maxParticles, Between(0, 100000));
    v("stopAction", stopAction);
    v("emission", emission);
    v("shape", shape);
    v("colorOverLifetime", colorOverLifetime);
    v("sizeOverLifetime", sizeOverLifetime);
    v("collision", collision);
    v("trigger", trigger);
    v("sprite", sprite);
    v("velocityStretch", velocityStretch);
}

void ParticleSystem::OnEnabled() {
    if (playOnAwake) Play();
}

// Does nothing while emission is running, so repeated calls don't restart the bursts. Once
// emission has ended it starts a new run, even if old particles are still flying; those are kept.
void ParticleSystem::Play() {
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    emitDebt_ = 0;
    delayLeft_ = startDelay;
}

// Without clear, living particles fly on and Simulate ends the effect after the last one. If none
// are left here, playing_ drops at once, and Simulate then never reaches the stop action for this
// run.
void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) Clear();
    if (particles_.empty()) playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
    entered_.clear();
    exited_.clear();
}

// Emits at once, whatever the start delay or emission clock say. Setting playing_ without
// emitting_ means that an effect which was never played still goes through the stop action when
// these particles are gone.
void ParticleSystem::Emit(int count) {
    const Mat2D& m = gameObject()->worldMatrix();
    const ParticleShapeType type = ShapeType();
    const bool world = worldSpace();
    for (int i = 0; i < count; ++i) EmitOne(m, type, world);
    if (count > 0) playing_ = true;
}

// Any unknown name falls back to the cone. Callers resolve the string once per batch and hand the
// result to EmitOne, which saves comparing strings for every particle.
ParticleShapeType ParticleSystem::ShapeType() const {
    if (shape.type == "circle") return ParticleShapeType::Circle;
    if (shape.type == "box") return ParticleShapeType::Box;
    return ParticleShapeType::Cone;
}

void ParticleSystem::EmitOne(const Mat2D& m, ParticleShapeType type, bool world) {
    // At the limit the particle is dropped, not postponed: bursts and the rate debt count it as
    // emitted.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Particle p;
    // The floor keeps startLifetime above zero, since Draw divides by it.
    p.startLifetime = std::max(startLifetime.Pick(), 1e-3f);
    float speed = startSpeed.Pick();
    p.startSize = startSize.Pick();
    p.rotation = startRotation.Pick();
    p.startColor = startColor.Pick();
    Vec2 pos, dir;
    if (type == ParticleShapeType::Circle) {
        float a = Random::Range(0.0f, 360.0f);
        // The square root spreads particles evenly over the disc's area. A random value of 0.25
        // gives half the radius, and the inner half of the radius does hold a quarter of the area.
        float r = shape.radius * std::sqrt(Random::Value());
        dir = Dir(a + shape.rotation);
        pos = dir * r;
    } else if (type == ParticleShapeType::Box) {
        pos = {Random::Range(-shape.boxSize.x, shape.boxSize.x) * 0.5f,
               Random::Range(-shape.boxSize.y, shape.boxSize.y) * 0.5f};
        dir = Dir(shape.rotation + Random::Range(-shape.angle, shape.angle));
    } else {  // cone: from a short segment across the axis, spreading by up to angle
        float spread = Random::Range(-shape.angle, shape.angle);
        float across = shape.radius > 0 ? Random::Range(-shape.radius, shape.radius) : 0.0f;
        Vec2 axis = Dir(shape.rotation);
        pos = Vec2{-axis.y, axis.x} * across;
        dir = Dir(shape.rotation + spread);
    }
    if (world) {
        p.position = m.Apply(pos);
        // Normalizing after the transform keeps the object's scale out of the speed. In local
        // space the velocity is stored untransformed, so there the scale does affect the motion
        // seen on screen.
        p.velocity = m.ApplyVector(dir).Normalized() * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::StepEmission(float dt) {
    if (!emitting_) return;
    if (delayLeft_ > 0) {
        // The step in which the delay runs out emits for its full dt; the overshoot is not carried
        // over.
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return;
    }
    const Mat2D& m = gameObject()->worldMatrix();
    const ParticleShapeType type = ShapeType();
    const bool world = worldSpace();
    float t0 = time_, t1 = time_ + dt;
    // A one-shot run emits only up to its duration. With duration 1, t0 0.99 and dt 0.02, t1
    // becomes 1 and the rate counts for 0.01 s.
    if (!loop) t1 = std::min(t1, duration);
    for (const ParticleBurst& b : emission.bursts) {
        int fires = 0;
        // time_ keeps growing across cycles, so k numbers the cycle. With duration 2 and a burst
        // at 0.5, the step from 2.48 to 2.5 starts at k = 1 but 2.5 is not below t1, so nothing
        // fires; the next step, from 2.5, fires it once. The small tolerances keep rounding from
        // losing or doubling a burst on a step boundary.
        if (loop && duration > 0) {
            // Every cycle's copy of the burst time that falls into [t0, t1).
            float first = std::ceil((t0 - b.time) / duration - 1e-6f);
            for (float k = std::max(first, 0.0f); b.time + k * duration < t1 - 1e-7f; k += 1)
                ++fires;
        } else if (b.time >= t0 - 1e-7f && b.time < t1 - 1e-7f) {
            fires = 1;
        }
        for (int f = 0; f < fires; ++f) {
            // A countMax at or below count means a fixed number.
            int n = b.countMax > b.count ? Random::Range(b.count, b.countMax + 1) : b.count;
            for (int i = 0; i < n; ++i) EmitOne(m, type, world);
        }
    }
    // The fraction carries over between steps. A rate of 30 at dt 0.02 adds 0.6: the first step
    // emits none, the second reaches 1.2, emits one and keeps 0.2.
    emitDebt_ += std::max(emission.rateOverTime, 0.0f) * (t1 - t0);
    while (emitDebt_ >= 1) {
        emitDebt_ -= 1;
        EmitOne(m, type, world);
    }
    time_ = time_ + dt;
    if (!loop && time_ >= duration - 1e-6f) emitting_ = false;
}

void ParticleSystem::OnFixedUpdate() {
    Simulate(Time::fixedDeltaTime());
    // Draw measures from this time how far to move particles ahead of the last step.
    lastStepTime_ = gameObject()->world().time();
    stepped_ = true;
}

void ParticleSystem::Simulate(float dt) {
    collisions_.clear();
    entered_.clear();
    exited_.clear();
    if (playing_) StepEmission(dt);
    if (!particles_.empty()) {
        const Mat2D& m = gameObject()->worldMatrix();
        Vec2 g{0, -kGravity * gravityModifier};
        const bool world = worldSpace();
        // Turned into the object's space, so gravity still points down in the world when the
        // object is rotated.
        if (!world) g = m.Inverse().ApplyVector(g);
        thread_local std::vector<Vec2> before;
        const bool collide = collision.enabled && ParticlePhysics::available();
        before.clear();
        for (Particle& p : particles_) {
            // Entry i belongs to particle i, so nothing may be erased from or added to particles_
            // until StepCollisions has run.
            if (collide) before.push_back(world ? p.position : m.Apply(p.position));
            p.velocity += g * dt;
            p.position += p.velocity * dt;
            p.age += dt;
        }
        if (collide) StepCollisions(before);
        // Comes after the collisions, which can age a particle to death, and before the triggers.
        // A particle that expires inside a trigger collider therefore gives no exit event.
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.startLifetime; });
        StepTrigger();
    }
    Deliver();
    // Checked after Deliver, because a handler may have emitted more particles or called Play,
    // which keeps the effect going.
    if (playing_ && !emitting_ && particles_.empty()) {
        playing_ = false;
        if (stopAction == "destroy")
            Destroy(gameObject());
        else if (stopAction == "disable")
            gameObject()->SetActive(false);
    }
}

// Takes the world positions from before the move, casts each step and replaces the move of those
// that hit something. Dead particles stay in the list for Simulate to erase.
void ParticleSystem::StepCollisions(std::vector<Vec2>& before) {
    const Mat2D& m = gameObject()->worldMatrix();
    const bool world = worldSpace();
    const Mat2D inv = world ? Mat2D{} : m.Inverse();
    const uint32_t mask = static_cast<uint32_t>(collision.collidesWith);
    // Every moving particle's step, cast together.
    thread_local std::vector<ParticleSegment> steps;
    // Maps a cast's index back to its particle, as expired and unmoved particles are not cast.
    thread_local std::vector<size_t> movers;
    thread_local std::vector<ParticleRayHit> hits;
    steps.clear();
    movers.clear();
    for (size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        if (p.age >= p.startLifetime) continue;
        Vec2 to = world ? p.position : m.Apply(p.position);
        if ((to - before[i]).SqrLength() < 1e-12f) continue;
        steps.push_back({before[i], to});
        movers.push_back(i);
    }
    if (steps.empty()) return;
    ParticlePhysics::CastAll(steps, mask, hits);
    for (size_t k = 0; k < movers.size() && k < hits.size(); ++k) {
        const ParticleRayHit& hit = hits[k];
        if (!hit.collider) continue;
        Particle& p = particles_[movers[k]];
        Vec2 v = world ? p.velocity : m.ApplyVector(p.velocity);
        // Records the world velocity before the bounce. The collider is kept as a handle, and
        // GetCollisionEvents fills in the pointer when asked.
        collisions_.push_back({hit.collider->gameObject()->handle(),
                               hit.collider->handle(),
                               {hit.point, hit.normal, v, nullptr}});
        Vec2 n = hit.normal.Normalized();
        Vec2 vn = n * Dot(v, n);
        // Reverses the part along the normal, scaled by bounce, then slows the whole. With v (3,
        // -4), normal (0, 1), bounce 0.5 and dampen 0.5: (3, 0) + (0, 2) = (3, 2), halved to (1.5,
        // 1).
        Vec2 out = (v - vn - vn * collision.bounce) * (1 - Clamp01(collision.dampen));
        // Lifted slightly off the surface, because the physics layer ignores a collider that a
        // step starts inside and the particle could then sink through. The rest of this step's
        // travel is dropped.
        Vec2 at = hit.point + n * 0.005f;
        p.position = world ? at : inv.Apply(at);
        p.velocity = world ? out : inv.ApplyVector(out);
        p.age += collision.lifetimeLoss * p.startLifetime;
        if (out.Length() < collision.minKillSpeed) p.age = p.startLifetime;
    }
}

void ParticleSystem::StepTrigger() {
    if (!trigger.enabled || trigger.colliders.empty() || !ParticlePhysics::available()) {
        // Forgets the state without exit events, so particles found inside after the trigger is
        // switched back on count as entering again.
        for (Particle& p : particles_) p.inside = false;
        return;
    }
    World& w = gameObject()->world();
    thread_local std::vector<const Component*> live;
    live.clear();
    for (const Ref<Collider>& r : trigger.colliders)
        if (Component* c = w.ComponentAt(r.handle()))
            if (c->IsActiveAndEnabled()) live.push_back(c);
    const Mat2D& m = gameObject()->worldMatrix();
    const bool world = worldSpace();
    for (Particle& p : particles_) {
        Vec2 at = world ? p.position : m.Apply(p.position);
        bool now = false;
        for (const Component* c : live)
            if (ParticlePhysics::Inside(c, at)) {
                now = true;
                break;
            }
        if (now && !p.inside) {
            // Copied before the kill, so GetTriggerParticles still reports particles that
            // killOnEnter removes.
            entered_.push_back(p);
            if (trigger.killOnEnter) p.age = p.startLifetime;
        } else if (!now && p.inside) {
            exited_.push_back(p);
        }
        p.inside = now;
    }
    if (trigger.killOnEnter)
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.startLifetime; });
}

// Each object hit is reported once per step to each active component, however many particles
// struck it: 30 particles on one wall make one call per component.
void ParticleSystem::Deliver() {
    World& w = gameObject()->world();
    if (collision.sendCollisionMessages && !collisions_.empty()) {
        std::vector<Handle> others;
        for (const HitRecord& r : collisions_)
            if (std::find(others.begin(), others.end(), r.other) == others.end())
                others.push_back(r.other);
        for (Handle h : others) {
            // Loops over a copy of the list, since handlers may add or remove components. The
            // object hit is looked up again before each call because an earlier handler may have
            // removed it.
            auto comps = gameObject()->components();
            for (Component* c : comps) {
                GameObject* other = w.ObjectAt(h);
                if (!other) break;
                if (c->IsActiveAndEnabled() && !c->markedForRemoval())
                    c->OnParticleCollision(other);
            }
        }
    }
    if (!entered_.empty() || !exited_.empty()) {
        auto comps = gameObject()->components();
        for (Component* c : comps)
            if (c->IsActiveAndEnabled() && !c->markedForRemoval()) c->OnParticleTrigger();
    }
}

int ParticleSystem::GetCollisionEvents(GameObject* other,
                                       std::vector<ParticleCollisionEvent>& out) const {
    out.clear();
    if (!other) return 0;
    const World& w = gameObject()->world();
    // The records stay until the next step; colliders removed since then are left out.
    for (const HitRecord& r : collisions_)
        if (Component* c = r.other == other->handle() ? w.ComponentAt(r.collider) : nullptr) {
            out.push_back(r.event);
            out.back().collider = c;
        }
    return static_cast<int>(out.size());
}

void ParticleSystem::SetTriggerCollider(int index, Component* collider) {
    if (index < 0) return;
    auto& list = trigger.colliders;
    // Growing leaves empty slots in between: index 2 on an empty list makes three entries.
    // StepTrigger skips slots that resolve to no component.
    if (static_cast<size_t>(index) >= list.size()) list.resize(static_cast<size_t>(index) + 1);
    list[static_cast<size_t>(index)] = dynamic_cast<Collider*>(collider);
}

Collider* ParticleSystem::GetTriggerCollider(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= trigger.colliders.size()) return nullptr;
    return static_cast<Collider*>(
        gameObject()->world().ComponentAt(trigger.colliders[static_cast<size_t>(index)].handle()));
}

// Enter and Exit return copies from the last step, while the remaining case gathers the particles
// now inside.
int ParticleSystem::GetTriggerParticles(ParticleTriggerEvent type,
                                        std::vector<Particle>& out) const {
    out.clear();
    if (type == ParticleTriggerEvent::Enter)
        out = entered_;
    else if (type == ParticleTriggerEvent::Exit)
        out = exited_;
    else
        for (const Particle& p : particles_)
            if (p.inside) out.push_back(p);
    return static_cast<int>(out.size());
}

void ParticleSystem::Draw(Canvas& canvas) {
    if (particles_.empty()) return;
    const Sprite* s = sprite ? sprite : Sprite::SoftDot();
    float spriteSize = std::max(std::max(s->size().x, s->size().y), 1e-4f);
    // Moves particles on along their velocity between fixed steps so motion looks smooth: 0.01 s
    // after a step, one at 5 units per second is drawn 0.05 ahead. The clamp limits this to one
    // step.
    float lead = 0;
    if (stepped_)
        lead = Clamp(gameObject()->world().time() - lastStepTime_, 0.0f,
                     gameObject()->world().fixedDeltaTime());
    const bool local = !worldSpace();
    const Mat2D& m = gameObject()->worldMatrix();
    for (const Particle& p : particles_) {
        float t = Clamp01(p.age / p.startLifetime);
        Color c = p.startColor;
        if (colorOverLifetime.enabled) c = c * colorOverLifetime.gradient.Evaluate(t);
        float size = p.startSize;
        if (sizeOverLifetime.enabled) size *= sizeOverLifetime.curve.Evaluate(t);
        if (size <= 0 || c.a <= 0) continue;
        // Scales the sprite so its longer side equals the particle's size: a 2 by 1 sprite at size
        // 0.5 gets k = 0.25.
        float k = size / spriteSize;
        Vec2 pos = p.position + p.velocity * lead;
        Vec2 xa, ya;
        float speed = p.velocity.Length();
        if (velocityStretch > 0 && speed > 1e-4f) {
            Vec2 d = p.velocity / speed;
            // Stretched particles point along their velocity and ignore rotation. At speed 10 and
            // stretch 0.1 the length doubles while the width stays the same.
            xa = d * (k * (1 + speed * velocityStretch));
            ya = Vec2{-d.y, d.x} * k;
        } else {
            Vec2 d = Dir(p.rotation);
            xa = d * k;
            ya = Vec2{-d.y, d.x} * k;
        }
        if (local) {
            pos = m.Apply(pos);
            xa = m.ApplyVector(xa);
            ya = m.ApplyVector(ya);
        }
        canvas.DrawSpriteAt(s, pos, xa, ya, c);
    }
}

}  // namespace engine
