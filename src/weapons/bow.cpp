#include "weapons/bow.h"

#include "engine/anim/ik_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "player/player.h"
#include "player/player_body.h"
#include "weapons/magazine.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Bow, void)

void Bow::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("weapon", weapon);
    v("ikManager", ikManager);
    v("onUsing", onUsing);
    v("penetrationPlayerScaler", penetrationPlayerScaler);
    v("damagePlayerScaler", damagePlayerScaler);
    v("stoppingPowerPlayerScaler", stoppingPowerPlayerScaler);
    v("drawStringLight", drawStringLight);
    v("drawStringHard", drawStringHard);
    v("releaseStringLight", releaseStringLight);
    v("releaseStringHard", releaseStringHard);
    v("body", body);
    v("penetration", penetration);
    v("damage", damage);
    v("stoppingPower", stoppingPower);
    v("stringIK", stringIK);
    v("defaultStringIKLocalPos", defaultStringIKLocalPos);
}

void Bow::RegisterMethods(MethodTable<Bow>& m) {
    m.Add("ChangeUp", &Bow::ChangeUp);
    m.Add("ChangeDown", &Bow::ChangeDown);
    m.Add("PlayDrawStingAudio", &Bow::PlayDrawStingAudio);
    m.Add("PlayReleaseStingAudio", &Bow::PlayReleaseStingAudio);
}

void Bow::OnStarted() {
    Weapon* w = weapon.get();
    if (!IsInHand()) ChangeDown();
    if (w) {
        penetration = w->penetration;
        damage = w->damage;
        stoppingPower = w->stoppingPower;
    }
    body = gameObject()->Find("Body");
    stringIK = gameObject()->Find("Body/StringIK");
    if (GameObject* s = stringIK.get()) {
        Vec3 p = s->localPosition();
        defaultStringIKLocalPos = Vec2(p.x, p.y);
    }
}

void Bow::OnUpdate() {}

void Bow::OnLateUpdate() {}

bool Bow::IsInHand() const {
    return false;
}

float Bow::PlayerStrength() const {
    return 0;
}

void Bow::ShowNockedArrow(bool shown) {
    Weapon* w = weapon.get();
    if (!w) return;
    if (Magazine* m = w->magazine.get()) m->gameObject()->SetActive(shown);
}

void Bow::RestString() {
    if (GameObject* s = stringIK.get())
        s->SetLocalPosition(Vec3(defaultStringIKLocalPos, s->localPosition().z));
}

void Bow::ChangeUp() {
    ShowNockedArrow(true);
}

void Bow::ChangeDown() {
    if (Weapon* w = weapon.get()) w->ammo = 0;
    ShowNockedArrow(false);
}

void Bow::PlayDrawStingAudio() {
    Weapon* w = weapon.get();
    AudioSource* source = w ? w->audioSource.get() : nullptr;
    const AudioClip* clip = PlayerStrength() < 4 ? drawStringLight : drawStringHard;
    if (source && clip) source->PlayOneShot(clip);
}

void Bow::PlayReleaseStingAudio() {
    Weapon* w = weapon.get();
    AudioSource* source = w ? w->audioSource.get() : nullptr;
    const AudioClip* clip = PlayerStrength() < 4 ? releaseStringLight : releaseStringHard;
    if (source && clip) source->PlayOneShot(clip);
}

}  // namespace deadlanes
