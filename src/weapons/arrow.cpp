#include "weapons/arrow.h"

#include "bodies/body_part.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/trail_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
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
    v("penetration", penetration, Between(0, 100000));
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
    // The arrow flies in the archer's lane: its trigger meets that lane's limbs.
    if (Player* p = Player::Instance()) gameObject()->SetLayer(p->groundLayer);
}

void Arrow::OnFixedUpdate() {
    Player* p = Player::Instance();
    if (!p) return;
    Vec3 a = gameObject()->position();
    Vec3 b = p->gameObject()->position();
    if (Vec2(a.x - b.x, a.y - b.y).Length() > kMaxDistance) Destroy(gameObject());
}

namespace {

bool IsArmour(const std::string& name) {
    return name == "Shield" || name == "RiderHelmet" || name == "Gear";
}

}  // namespace

void Arrow::OnTriggerEnter(Collider* other) {
    if (!damagable || !other || !other->gameObject()->GetComponent<BodyPart>()) return;
    GameObject* self = gameObject();
    Vec3 p = self->position();
    Vec2 along = self->right();
    // The touch is noticed after a physics step, by which time a fast arrow's tip may be past a
    // thin limb: the ray starts where the tip was a step ago, so it sees what the arrow touched.
    float back = 0;
    if (Rigidbody* body = rigidBody.get())
        back = body->velocity().Length() * Time::fixedDeltaTime();
    Vec2 from = Vec2(p.x, p.y) - along * back;
    for (const RaycastHit& hit :
         Physics::RaycastAll(from, along, kReach + back, Ground::shootableLayerMask)) {
        GameObject* o = hit.gameObject();
        if (!o || !o->CompareTag("Body")) continue;
        BodyPart* part = o->GetComponent<BodyPart>();
        if (!part) continue;
        part->Struck(weapon.get(), along, hit.point);
        penetration -= part->resistance;
        if (IsArmour(o->name())) {
            if (penetration <= 0) {
                GlanceOff(o->layer(), hit.point - along * 0.02f);
                return;
            }
            continue;
        }
        AudioSource* source = audioSource.get();
        if (source && source->IsActiveAndEnabled() && !impactAudios.empty())
            source->PlayOneShot(
                impactAudios[Random::Range(0, static_cast<int>(impactAudios.size()))]);
        if (penetration <= 0) {
            // Stuck: the arrow stays in the limb and goes wherever the limb goes.
            damagable = false;
            self->SetParent(o, true);
            if (Rigidbody* body = rigidBody.get()) Destroy(body);
            if (Collider* c = colliderBody.get()) Destroy(c);
            if (TrailRenderer* t = trail.get()) Destroy(t);
            Destroy(this);
            return;
        }
    }
}

void Arrow::GlanceOff(int layer, Vec2 at) {
    damagable = false;
    if (Collider* c = colliderBody.get()) c->isTrigger = false;
    if (Rigidbody* body = rigidBody.get()) {
        // Back out of the armour first: turned solid inside it, the arrow would be shot out.
        body->SetPosition(at);
        body->SetVelocity(Vec2(-5 * Random::Value(), 0));
        body->AddTorque(30 + 30 * Random::Value());
    }
    gameObject()->SetLayer(layer);
    if (TrailRenderer* t = trail.get()) Destroy(t);
}

}  // namespace deadlanes
