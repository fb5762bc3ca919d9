/*
 * Keeps a bow's arrow, string and archer pose in step with the player's hands. OnStarted copies
 * the weapon's base values and finds the child objects; OnUpdate then switches between in use and
 * put down and places the string, and OnLateUpdate turns the arms and asks for reloads. `onUsing`
 * carries the state from frame to frame. The weapon's `ammo` links the two updates: putting the
 * bow down zeroes it, and a zero makes OnLateUpdate reload as soon as the bow is in hand.
 */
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
    v("penetrationPlayerScaler", penetrationPlayerScaler, Between(0, 100));
    v("damagePlayerScaler", damagePlayerScaler, Between(0, 100));
    v("stoppingPowerPlayerScaler", stoppingPowerPlayerScaler, Between(0, 100));
    v("drawStringLight", drawStringLight);
    v("drawStringHard", drawStringHard);
    v("releaseStringLight", releaseStringLight);
    v("releaseStringHard", releaseStringHard);
    v("body", body);
    v("penetration", penetration, Between(0, 100000));
    v("damage", damage, Between(0, 100000));
    v("stoppingPower", stoppingPower, Between(0, 100000));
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
    // Copied once at start, so later changes to the weapon's own values do not reach these fields.
    if (w) {
        penetration = w->penetration;
        damage = w->damage;
        stoppingPower = w->stoppingPower;
    }
    body = gameObject()->Find("Body");
    stringIK = gameObject()->Find("Body/StringIK");
    // Only x and y are remembered as the rest position; RestString keeps whatever z the string has
    // at the time.
    if (GameObject* s = stringIK.get()) {
        Vec3 p = s->localPosition();
        defaultStringIKLocalPos = Vec2(p.x, p.y);
    }
}

// Falls back to the global player when the weapon names none, so a non-null result does not mean
// the bow is held. IsInHand makes that check.
Player* Bow::Holder() const {
    Weapon* w = weapon.get();
    if (w && w->player.get()) return w->player.get();
    return Player::Instance();
}

// True also guarantees that both Holder() and the weapon are non-null; OnUpdate and OnLateUpdate
// dereference them on the strength of it.
bool Bow::IsInHand() const {
    Player* p = Holder();
    Weapon* w = weapon.get();
    return p && w && p->weapon.get() == w;
}

float Bow::PlayerStrength() const {
    Player* p = Holder();
    return p ? p->strength : 0;
}

void Bow::OnUpdate() {
    Player* p = Holder();
    Weapon* w = weapon.get();
    if (!onUsing) {
        if (IsInHand() && !p->releaseRightHand) {
            onUsing = true;
            ChangeUp();
        }
        // A bow taken up just now skips this return, so its string is placed in the same frame.
        if (!onUsing) {
            RestString();
            return;
        }
    }
    // Runs once per putting down: with `onUsing` false, the next frames leave through the early
    // return above until the bow is taken up again.
    if (!IsInHand() || p->releaseRightHand) {
        onUsing = false;
        ChangeDown();
    }
    // The string follows the drawing hand only while an arrow is loaded. When `ammo` drops to 0 it
    // snaps back to rest, even if the hand stays where it is.
    GameObject* drawHand = w ? w->rightHandHandler.get() : nullptr;
    GameObject* string = stringIK.get();
    if (onUsing && w && w->ammo != 0 && drawHand && string)
        string->SetPosition(drawHand->position());
    else
        RestString();
}

void Bow::OnLateUpdate() {
    if (!IsInHand()) return;
    Player* p = Holder();
    Weapon* w = weapon.get();
    if (PlayerBody* rig = p->body.get()) {
        GameObject* rightHand = rig->rightHand.get();
        GameObject* rightArm = rig->rightArm.get();
        if (w->onReload || p->releaseRightHand) {
            if (rightHand) rightHand->SetLocalRotation(-30);
        } else if (p->isPlacingItem) {
            if (rightArm) rightArm->SetLocalRotation(0);
            if (rightHand) rightHand->SetLocalRotation(0);
        } else {
            // The archer's pose: the drawing arm folds back along the bow arm.
            if (GameObject* leftArm = rig->leftArm.get(); leftArm && rightArm)
                rightArm->SetRotation(leftArm->rotation() - 190);
            // Adds to the current angle instead of setting one, so it relies on the forearm being
            // posed anew before each late update; otherwise the 20 degrees would build up frame
            // after frame.
            if (GameObject* forearm = rig->rightForearm.get())
                forearm->SetRotation(forearm->rotation() + 20);
            if (GameObject* grip = w->rightHandHandler.get(); grip && rightHand)
                rightHand->SetRotation(grip->rotation() + 80);
        }
    }
    // The `onReload` test keeps a running reload from being started again every frame.
    if (w->ammo == 0 && !w->onReload) w->Reload();  // the next arrow at once
    GameObject* drawn = body.get();
    if (p->isPlacingItem && drawn && drawn->activeSelf()) {
        drawn->SetLocalPosition(Vec3(0, 0, 0));
        // Emptied after the reload test above, so the reload this calls for starts in a later
        // frame at the earliest.
        w->ammo = 0;
        ShowNockedArrow(false);
    } else if (!p->isPlacingItem && drawn && !drawn->activeSelf()) {
        ShowNockedArrow(true);
    }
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
    // An arrow put away must not count as loaded: the zero leaves the bow empty until a reload.
    if (Weapon* w = weapon.get()) w->ammo = 0;
    ShowNockedArrow(false);
}

void Bow::PlayDrawStingAudio() {
    Weapon* w = weapon.get();
    AudioSource* source = w ? w->audioSource.get() : nullptr;
    // The hard sound starts at exactly 4: strength 3.9 plays the light one, as does a bow with no
    // player, whose strength is 0.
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
