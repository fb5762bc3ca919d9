#include "weapons/magazine.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/sprite_renderer.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Magazine, void)

void Magazine::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rb", rb);
    v("col", col);
    v("sr", sr);
    v("audioSource", audioSource);
    v("onGround", onGround);
}

void Magazine::OnCollisionEnter(const Collision& collision) {
    // Magazines do not land on one another: the copy dropping out passes the magazine waiting on
    // the belt, and landing either would leave the copy in mid-air or take the gun's magazine
    // away (its hand would then chase it across the street on every reload).
    if (collision.gameObject && collision.gameObject->GetComponent<Magazine>()) return;
    Land();
}

// The dropped copy lands: it leaves the weapon, sounds once and freezes into the street.
void Magazine::Land() {
    if (onGround) return;
    onGround = true;
    gameObject()->SetParent(nullptr);
    if (SpriteRenderer* sprite = sr.get()) sprite->sortingOrder = 0;
    if (AudioSource* source = audioSource.get()) source->Play();
    if (Rigidbody* body = rb.get()) Destroy(body, 0.5f);
    if (Collider* c = col.get()) Destroy(c, 0.5f);
    if (AudioSource* source = audioSource.get()) Destroy(source, 1);
    Destroy(this, 1.1f);
}

}  // namespace deadlanes
