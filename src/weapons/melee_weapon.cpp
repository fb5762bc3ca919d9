#include "weapons/melee_weapon.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(MeleeWeapon, void)

void MeleeWeapon::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rightHandHandle", rightHandHandle);
    v("leftHandHandle", leftHandHandle);
    v("animator", animator);
    v("damage", damage);
    v("range", range);
    v("decapitationChance", decapitationChance);
    v("knockbackPower", knockbackPower);
    v("audioSource", audioSource);
    v("bleedingCount", bleedingCount);
    v("hitMax", hitMax);
    v("hitCount", hitCount);
    v("struckAudio", struckAudio);
    v("startAudio", startAudio);
    v("hideWhenSleep", hideWhenSleep);
    v("flummoxChance", flummoxChance);
    v("flummoxMinTime", flummoxMinTime);
    v("flummoxMaxTime", flummoxMaxTime);
}

void MeleeWeapon::RegisterMethods(MethodTable<MeleeWeapon>& m) {
    m.Add("Attack", &MeleeWeapon::Attack);
    m.Add("Sleep", &MeleeWeapon::Sleep);
    m.Add("Weakup", &MeleeWeapon::Weakup);
    m.Add("PlayOneShot", &MeleeWeapon::PlayOneShot);
}

void MeleeWeapon::OnCreated() {
    Sleep();
}

void MeleeWeapon::OnTriggerEnter(Collider* other) {
    Hit(other);
}

void MeleeWeapon::Attack() {
    hitCount = 0;
    if (Animator* a = animator.get()) a->SetTrigger("attack");
}

void MeleeWeapon::Sleep() {
    if (AudioSource* source = audioSource.get()) source->SetEnabled(false);
    GameObject* self = gameObject();
    self->SetLocalPosition(Vec3(0, 0, 0));
    self->SetLocalRotation(0);
    if (hideWhenSleep)
        if (GameObject* body = self->Find("Body")) body->SetActive(false);
}

void MeleeWeapon::Weakup() {
    AudioSource* source = audioSource.get();
    if (source) source->SetEnabled(true);
    if (source && startAudio) source->PlayOneShot(startAudio);
    if (hideWhenSleep)
        if (GameObject* body = gameObject()->Find("Body")) body->SetActive(true);
}

void MeleeWeapon::PlayOneShot(const AudioClip* clip) {
    AudioSource* source = audioSource.get();
    if (source && clip) source->PlayOneShot(clip);
}

void MeleeWeapon::Hit(Collider* other) {}

}  // namespace deadlanes
