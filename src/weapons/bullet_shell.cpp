#include "weapons/bullet_shell.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite_renderer.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(BulletShell, void)

void BulletShell::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rb", rb);
    v("sr", sr);
    v("bc", bc);
    v("audioSource", audioSource);
    v("audioClips", audioClips);
    v("outForce", outForce);
    v("colliderLayer", colliderLayer);
    v("onGround", onGround);
}

void BulletShell::RegisterMethods(MethodTable<BulletShell>& m) {
    m.Add("Sleep", &BulletShell::Sleep);
}

void BulletShell::OnCreated() {
    Destroy(gameObject(), kLifetime);
}

void BulletShell::OnStarted() {
    Rigidbody* body = rb.get();
    if (!body) return;
    body->AddRelativeForce(outForce * Random::Range(0.8f, 1.2f), ForceMode::Impulse);
    body->SetRotation(static_cast<float>(Random::Range(-19, 1)));  // 0 to -19 whole degrees
    body->AddTorque(Random::Range(-0.0001f, -0.0003f), ForceMode::Impulse);
}

void BulletShell::OnCollisionEnter(const Collision& c) {
    // Cases fly out one after another from the same port and touch each other in the air; only
    // a touch of something else is a landing (else a burst would freeze in mid-air).
    if (c.gameObject && c.gameObject->GetComponent<BulletShell>()) return;
    Land();
}

// The first touch of anything: one landing sound, then the case sinks behind the scenery and
// stops simulating shortly after; later bounces are silent.
void BulletShell::Land() {
    if (onGround) return;
    onGround = true;
    AudioSource* source = audioSource.get();
    if (source && !audioClips.empty())
        source->PlayOneShot(audioClips[Random::Range(0, static_cast<int>(audioClips.size()))]);
    if (SpriteRenderer* sprite = sr.get()) sprite->sortingOrder = -20;
    Invoke("Sleep", 0.2f);
}

void BulletShell::Sleep() {
    if (Rigidbody* body = rb.get()) Destroy(body);
    if (BoxCollider* box = bc.get()) Destroy(box);
    if (AudioSource* source = audioSource.get()) Destroy(source, 2);
    Destroy(this);
}

}  // namespace deadlanes
