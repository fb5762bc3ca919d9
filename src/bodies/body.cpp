#include "bodies/body.h"

#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Body, void)

void Body::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("zombie", zombie);
    v("health", health, engine::Between(0, 1000000));
    v("speed", speed, engine::Between(0, 20));
    v("audioSource", audioSource);
    v("destroyWhenDead", destroyWhenDead);
    v("vomitPs", vomitPs);
    v("voiceAudios", voiceAudios);
    v("bitAudios", bitAudios);
    v("hurtAudios", hurtAudios);
    v("bitEffect", bitEffect);
    v("mouth", mouth);
    v("chest", chest);
    v("bodyExplosionPs", bodyExplosionPs);
    v("voiceAudio", voiceAudio);
    v("onDie", onDie);
    v("isDead", isDead);
    v("bodyParts", bodyParts);
}

void Body::RegisterMethods(engine::MethodTable<Body>& m) {
    m.Add("Voice", &Body::Voice);
    m.Add("Die", &Body::Die);
    m.Add("Staticlize", &Body::Staticlize);
    m.Add("DaymicBody", &Body::DaymicBody);
    m.Add("KinematicBody", &Body::KinematicBody);
    m.Add("AnimatonBody", &Body::AnimatonBody);
}

void Body::OnCreated() {
    bodyParts.clear();
    for (BodyPart* part : gameObject()->GetComponentsInChildren<BodyPart>(true)) {
        part->body = this;
        bodyParts.emplace_back(part);
    }
    zombie = gameObject()->GetComponentInParent<Zombie>();
    if (!voiceAudios.empty())
        voiceAudio = voiceAudios[engine::Random::Range(0, static_cast<int>(voiceAudios.size()))];
}

void Body::OnStarted() {
    Invoke("Voice", engine::Random::Range(0.0f, 2.0f));
}

void Body::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Ground")) return;
    if (gameObject()->CompareTag("Body")) return;
    // A zombie crossing the street touches the next lane's ground while its feet are still
    // nearer its own: it changes lanes once they are nearer the new one (its step sees to it).
    if (zombie) {
        int lane = Ground::NearestLane(gameObject()->position().y);
        if (lane < 0 ||
            Ground::groundColliders[static_cast<size_t>(lane)].get() != other->gameObject())
            return;
    }
    SetColliderLayer(other->gameObject()->layer());
}

void Body::Voice() {
    if (isDead || !voiceAudio) return;
    if (engine::ParticleSystem* ps = vomitPs.get(); ps && ps->IsEmitting()) return;
    Speak(voiceAudio);
    Invoke("Voice", voiceAudio->length() + engine::Random::Range(0.0f, 3.0f));
}

void Body::Speak(const engine::AudioClip* audio) {
    engine::AudioSource* source = audioSource.get();
    if (isDead || !voiceAudio || !source) return;
    source->clip = audio;
    source->Play();
}

void Body::Struck(BodyPart* bodyPart, Weapon* weapon, engine::Vec3 direction,
                  engine::Vec2 contactPoint) {
    if (!bodyPart || !weapon) return;
    if (Zombie* z = zombie.get()) z->Struck(bodyPart, weapon, direction, contactPoint);
    float damage = weapon->damage * bodyPart->damageRatio;
    bodyPart->damageCount += damage;
    health -= damage;
}

namespace {

// The collision group every corpse of the current world shares.
int CorpseGroup() {
    static const engine::World* world = nullptr;
    static int group = 0;
    const engine::World* current = engine::World::Current();
    if (current != world || group == 0) {
        world = current;
        group = engine::Physics::NewCollisionGroup();
    }
    return group;
}

// A dead torso has no flat base to sit on: its box becomes a capsule of the same size, so a
// corpse that slumps onto its hips rolls onto its back or front instead of sitting up stiff.
void RoundTheTorso(engine::GameObject* chest) {
    auto* box = chest ? chest->GetComponent<engine::BoxCollider>() : nullptr;
    auto* part = chest ? chest->GetComponent<BodyPart>() : nullptr;
    if (!box || box->isTrigger || !part || part->col.get() != box) return;
    auto* capsule = chest->AddComponent<engine::CapsuleCollider>();
    capsule->size = box->size;
    if (box->size.x > box->size.y) capsule->direction = engine::CapsuleDirection::Horizontal;
    capsule->offset = box->offset;
    capsule->friction = box->friction;
    capsule->bounciness = box->bounciness;
    capsule->density = box->density;
    part->col = capsule;
    // At the end of the frame: the shot that killed may still be walking the limbs it passed.
    engine::Destroy(box);
}

}  // namespace

void Body::Die() {
    if (isDead) return;
    health = 0;
    isDead = true;
    for (auto& obj : destroyWhenDead)
        if (engine::GameObject* o = obj.get()) engine::Destroy(o);
    DaymicBody();
    RoundTheTorso(chest.get());
    // The falling limbs land on the street and on other corpses but pass through the animated
    // limbs of the crowd still walking: a heap of fresh corpses among the walkers would shove
    // them and keep every one of them in contact (hits and kicks do not need the contact).
    // They also pass through each other, and through the other corpses: seen from the side, a
    // body's far arm and leg lie behind its chest and near ones in front, so they fold over each
    // other as the corpse slumps, and a corpse falling onto another lies down flat on the street
    // over it instead of ending propped on it (and a heap's step spends fewer contacts).
    const int ownLimbs = CorpseGroup();
    for (auto& ref : bodyParts)
        if (BodyPart* part = ref.get())
            if (engine::Rigidbody* rb = part->rb.get()) {
                rb->SetMeetsAnimated(false);
                rb->SetCollisionGroup(ownLimbs);
            }
    if (engine::AudioSource* source = audioSource.get()) engine::Destroy(source, 0.5f);
    Staticlize();
    if (Zombie* z = zombie.get()) z->Die();
    if (engine::ParticleSystem* ps = vomitPs.get()) {
        ps->Stop();
        engine::Destroy(ps->gameObject(), 3);
    }
    onDie.Invoke();
}

void Body::SetColliderLayer(int layer) {
    if (isDead) return;
    for (auto& ref : bodyParts)
        if (BodyPart* part = ref.get()) part->gameObject()->SetLayer(layer + Ground::groundTotal);
    if (engine::ParticleSystem* ps = vomitPs.get())
        ps->collision.collidesWith = static_cast<int>((1u << layer) | 0x800u);
    // Nearer lanes are drawn over farther ones: lane 1 is the farthest (highest on the screen).
    // The character takes 2 x its lane, so a zombie on its own lane is drawn just over it.
    int lane = layer - engine::Layers::NameToLayer("Ground1") + 1;
    if (lane >= 1 && lane <= Ground::groundTotal)
        if (auto* group = gameObject()->GetComponentInParent<engine::SortingGroup>())
            group->sortingOrder = 2 * lane + 1;
}

void Body::Staticlize() {
    for (auto& ref : bodyParts)
        if (BodyPart* part = ref.get()) part->Staticlize();
    engine::GameObject* self = gameObject();
    // Once the limbs have lost their physics (5 s from now) the corpse is part of the street's
    // picture, drawn with the other corpses of its lane from a kept layer.
    for (auto* sr : self->GetComponentsInChildren<engine::SpriteRenderer>(true))
        sr->SettleAfter(kSettleDelay);
    if (auto* rb = self->GetComponent<engine::Rigidbody>()) engine::Destroy(rb);
    for (auto* col : self->GetComponents<engine::Collider>()) engine::Destroy(col);
    if (auto* animator = self->GetComponent<engine::Animator>()) engine::Destroy(animator);
    engine::Destroy(this);
}

void Body::SetLimbBodies(engine::BodyType type) {
    for (auto& ref : bodyParts)
        if (BodyPart* part = ref.get())
            if (engine::Rigidbody* rb = part->rb.get()) rb->SetBodyType(type);
}

void Body::DaymicBody() {
    SetLimbBodies(engine::BodyType::Dynamic);
}
void Body::KinematicBody() {
    SetLimbBodies(engine::BodyType::Kinematic);
}
void Body::AnimatonBody() {
    SetLimbBodies(engine::BodyType::Kinematic);
}

}  // namespace deadlanes
