#include "weapons/arrow.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/trail_renderer.h"
#include "hazards/ground.h"
#include "weapons/bow.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Arrow, void)

void Arrow::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("bow", bow);
    v("weapon", weapon);
    v("audioSource", audioSource);
    v("rigidBody", rigidBody);
    v("colliderBody", colliderBody);
    v("trail", trail);
    v("impactAudios", impactAudios);
    v("damagable", damagable);
    v("penetration", penetration);
}

void Arrow::OnStarted() {
    Bow* b = bow.get();
    Weapon* w = weapon.get();
    if (!b || !w) return;
    float s = b->PlayerStrength();
    w->penetration = b->penetration * (1 + s * b->penetrationPlayerScaler);
    w->damage = b->damage * (1 + s * b->damagePlayerScaler);
    w->stoppingPower = b->stoppingPower * (1 + s * b->stoppingPowerPlayerScaler);
    penetration = w->penetration;
    b->PlayReleaseStingAudio();
}

void Arrow::OnFixedUpdate() {}

void Arrow::OnTriggerEnter(Collider* other) {}

void Arrow::GlanceOff(int layer) {
    damagable = false;
    if (Collider* c = colliderBody.get()) c->isTrigger = false;
    if (Rigidbody* body = rigidBody.get()) {
        body->SetVelocity(Vec2(-5 * Random::Value(), 0));
        body->AddTorque(30 + 30 * Random::Value());
    }
    gameObject()->SetLayer(layer);
    if (TrailRenderer* t = trail.get()) Destroy(t);
}

}  // namespace deadlanes
