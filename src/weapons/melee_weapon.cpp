/*
 * Turns trigger touches into blows on a body. Attack clears the touch count and starts the
 * animation, after which OnTriggerEnter hands each collider to Hit. Hit filters by limb name,
 * touch count and vertical distance, then takes off health, settles death, pushes the body and may
 * stun the zombie. Sleep and Weakup switch the sound source and, if hideWhenSleep is set, the
 * "Body" child; the weapon starts out asleep.
 */
#include "weapons/melee_weapon.h"

#include <cmath>
#include <string>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(MeleeWeapon, void)

void MeleeWeapon::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rightHandHandle", rightHandHandle);
    v("leftHandHandle", leftHandHandle);
    v("animator", animator);
    v("damage", damage, Between(0, 100000));
    v("player", player);
    v("range", range, Between(0, 100));
    v("decapitationChance", decapitationChance, Between(0, 1));
    v("knockbackPower", knockbackPower, Between(0, 100000));
    v("audioSource", audioSource);
    v("bleedingCount", bleedingCount, Between(0, 100));
    v("hitMax", hitMax, Between(1, 1000));
    v("hitCount", hitCount);
    v("struckAudio", struckAudio);
    v("startAudio", startAudio);
    v("hideWhenSleep", hideWhenSleep);
    v("flummoxChance", flummoxChance, Between(0, 1));
    v("flummoxMinTime", flummoxMinTime, Between(0, 60));
    v("flummoxMaxTime", flummoxMaxTime, Between(0, 60));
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
    // Hit only ever raises this count, so without the reset here later swings would be refused
    // once it had passed hitMax.
    hitCount = 0;
    if (Animator* a = animator.get()) a->SetTrigger("attack");
}

void MeleeWeapon::Sleep() {
    if (AudioSource* source = audioSource.get()) source->SetEnabled(false);
    GameObject* self = gameObject();
    // Clears the local offset and turn, so the weapon rests at its parent's origin whatever pose
    // it was left in.
    self->SetLocalPosition(Vec3(0, 0, 0));
    self->SetLocalRotation(0);
    if (hideWhenSleep)
        if (GameObject* body = self->Find("Body")) body->SetActive(false);
}

void MeleeWeapon::Weakup() {
    AudioSource* source = audioSource.get();
    // Sleep leaves the source disabled, so it is enabled before the start clip is played on it.
    if (source) source->SetEnabled(true);
    if (source && startAudio) source->PlayOneShot(startAudio);
    if (hideWhenSleep)
        if (GameObject* body = gameObject()->Find("Body")) body->SetActive(true);
}

void MeleeWeapon::PlayOneShot(const AudioClip* clip) {
    AudioSource* source = audioSource.get();
    if (source && clip) source->PlayOneShot(clip);
}

namespace {

// Names must match exactly. Hit asks this before counting, so touching another collider does not
// use up hitMax.
bool IsStrikableLimb(const std::string& name) {
    return name == "HeadRb" || name == "RightThighRb" || name == "CalfRb" || name == "ChestRb";
}

BodyPart* FindPart(Body* body, const char* name) {
    for (BodyPart* part : body->gameObject()->GetComponentsInChildren<BodyPart>(true))
        if (part->gameObject()->name() == name) return part;
    return nullptr;
}

template <class T>
T Pick(const std::vector<T>& list) {
    // An empty list gives a default T instead of an index out of range; for clip pointers that is
    // null.
    return list.empty() ? T{} : list[Random::Range(0, static_cast<int>(list.size()))];
}

}  // namespace

bool MeleeWeapon::IsBat() const {
    const std::string& n = gameObject()->name();
    return n == "BaseballBat" || n == "BaseballBat(Clone)";
}

void MeleeWeapon::Hit(Collider* other) {
    Player* holder = player.get();
    if (!holder || !other) return;
    GameObject* limb = other->gameObject();
    if (!IsStrikableLimb(limb->name())) return;
    // The count goes up even for a touch refused below: one swing, hitMax touches.
    if (++hitCount > hitMax) return;
    BodyPart* part = limb->GetComponent<BodyPart>();
    Body* body = part ? part->body.get() : nullptr;
    if (!body) return;
    Zombie* zombie = body->zombie.get();
    GameObject* root = zombie ? zombie->gameObject() : body->gameObject();
    // Measured between the roots, not from the limb, so a blow to the head is not refused for the
    // head's own height.
    if (std::abs(root->position().y - holder->gameObject()->position().y) > range) return;

    float strength = holder->strength;
    // Each point of strength adds a tenth of the base damage: damage 20 at strength 5 takes 20 *
    // 1.5 = 30 health.
    body->health -= damage * (strength / 10 + 1);
    Vec3 at3 = limb->position();
    Vec2 at(at3.x, at3.y);
    for (int i = 0; i < bleedingCount; ++i) part->Bleed(at);
    if (AudioSource* source = audioSource.get(); source && !struckAudio.empty())
        source->PlayOneShot(Pick(struckAudio));

    // The decapitation roll is made only when health remains after the blow; a blow that uses it
    // up kills with the neck joint left in place.
    if (body->health <= 0) {
        body->Die();
    } else if (limb->name() == "HeadRb" && decapitationChance >= Random::Value()) {
        body->Die();
        if (HingeJoint* neck = part->hj.get()) Destroy(neck);
        // The range yields 0 or 1, so a heavy weapon bursts the severed head about half the time.
        if (knockbackPower > 50 && Random::Range(0, 2) == 1) part->Explode(at);
    }

    if (knockbackPower > 0) {
        // Strength weighs more here than in the damage: knockbackPower 50 at strength 5 gives 50 *
        // 2 = 100. A living zombie is then pushed with 1000 on its own rigidbody, while a dead
        // body takes 100 on the struck limb and 200 on the chest.
        float power = knockbackPower * (strength / 5 + 1);
        if (body->isDead) {
            if (Rigidbody* rb = part->rb.get()) {
                rb->AddForce(IsBat() ? Vec2(power, power * 0.5f) : Vec2(power, 0));
                rb->AddTorque(-2);
            }
            if (BodyPart* chest = FindPart(body, "ChestRb"))
                if (Rigidbody* rb = chest->rb.get()) rb->AddForce(Vec2(2 * power, 0));
        } else if (zombie) {
            if (Rigidbody* rb = zombie->rb.get()) rb->AddForce(Vec2(10 * power, 0));
        }
    }

    // A blow breaks off vomiting by blending into the cancel state.
    if (zombie)
        if (Animator* a = zombie->animator.get(); a && a->IsInState("ZombieVomit"))
            a->CrossFade("ZombieVomitCancel", 0.05f);
    if (!body->hurtAudios.empty()) body->Speak(Pick(body->hurtAudios));
    // Stores the moment the stun ends, not its length: a draw of 2 at time 10 gives 12. A later
    // success overwrites it, even with an earlier end.
    if (zombie && flummoxChance > 0 && flummoxChance > Random::Value())
        zombie->flummoxUntil = Time::time() + Random::Range(flummoxMinTime, flummoxMaxTime);
}

}  // namespace deadlanes
