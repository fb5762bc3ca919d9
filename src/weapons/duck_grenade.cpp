#include "weapons/duck_grenade.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(DuckGrenade, void)

void DuckGrenade::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rigidBody", rigidBody);
    v("explosion", explosion);
    v("audioSource", audioSource);
    v("startAudioClips", startAudioClips);
    v("bounceHardAudioClips", bounceHardAudioClips);
    v("bounceSoftAudioClips", bounceSoftAudioClips);
    v("thrownHeight", thrownHeight);
    v("lastBounceSoundTime", lastBounceSoundTime);
    v("lastBounceSoundPos", lastBounceSoundPos);
}

void DuckGrenade::RegisterMethods(MethodTable<DuckGrenade>& m) {
    m.Add("Explode", &DuckGrenade::Explode);
}

// Run before the first step rather than at creation: the thrower puts the carrier on its lane
// right after making it, and the duck takes the lane from the carrier.
void DuckGrenade::OnStarted() {
    GameObject* self = gameObject();
    if (!rigidBody) rigidBody = self->GetComponent<Rigidbody>();
    GameObject* parent = self->parent();
    if (parent) self->SetLayer(parent->layer());
    if (AudioSource* source = audioSource.get(); source && startAudioClips)
        source->PlayOneShot(startAudioClips);
    self->SetRotation(self->rotation() + Random::Range(0.0f, 360.0f));
    if (parent) {
        // The carrier sinks below the grenade, which keeps its place in the world: the shadow
        // and lane of the throw stay at the thrower's feet while the duck flies.
        Vec3 p = parent->localPosition();
        parent->SetLocalPosition(Vec3(p.x, p.y - thrownHeight, p.z));
        Vec3 q = self->localPosition();
        self->SetLocalPosition(Vec3(q.x, q.y + thrownHeight, q.z));
    }
}

void DuckGrenade::OnFixedUpdate() {
    Rigidbody* rb = rigidBody.get();
    if (rb && rb->IsSleeping()) Explode();
}

void DuckGrenade::Explode() {
    if (exploded_) return;
    exploded_ = true;
    GameObject* self = gameObject();
    World& world = self->world();
    if (GameObject* blast = explosion.get()) {
        GameObject* copy = world.Instantiate(blast, self->position(), 0);
        copy->SetActive(true);
    }
    world.Destroy(self->parent() ? self->parent() : self);
}

bool DuckGrenade::BounceSound() {
    Vec3 p = gameObject()->position();
    float dx = p.x - lastBounceSoundPos.x, dy = p.y - lastBounceSoundPos.y;
    float d = std::sqrt(dx * dx + dy * dy);
    float now = Time::time();
    if (d < 0.05f || now - lastBounceSoundTime <= 0.2f) return false;
    const auto& clips = d > 0.5f ? bounceHardAudioClips : bounceSoftAudioClips;
    if (clips.empty()) return false;
    const AudioClip* clip = clips[Random::Range(0, static_cast<int>(clips.size()))];
    if (AudioSource* source = audioSource.get(); source && clip) source->PlayOneShot(clip);
    lastBounceSoundTime = now;
    lastBounceSoundPos = Vec2(p.x, p.y);
    return true;
}

void DuckGrenade::OnCollisionEnter(const Collision&) {
    BounceSound();
}
void DuckGrenade::OnTriggerEnter(Collider*) {
    BounceSound();
}

}  // namespace deadlanes
