/*
 * Cuts zombie limbs one at a time from a queue. OnTriggerEnter filters limbs and appends them to
 * contactedBodyParts, and OnTriggerExit takes them out. Once the tool is placed, OnUpdate starts
 * the blade, waits until activeAt, discards entries that cannot be cut and passes the first usable
 * limb to Cut, which strikes it and sets the next activeAt.
 */
#include "tools/ground_saw.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_group.h"
#include "tools/lane_sorting.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(GroundSaw, void)

void GroundSaw::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("damage", damage, Between(0, 100000));
    v("sleep", sleep, Between(0, 60));
    v("range", range, Between(0, 10));
    v("audioSource", audioSource);
    v("hitAudio", hitAudio);
    v("weapon", weapon);
    v("tool", tool);
    v("activeAt", activeAt);
    v("spin", spin);
    v("cutSparks", cutSparks);
    v("front", front);
}

void GroundSaw::OnStarted() {
    if (Weapon* w = weapon.get()) {
        w->stoppingPower = 0;
        // The weapon gets a copy of damage at the start, so changing the field later does not
        // alter the hits.
        w->damage = damage;
    }
    if (Animator* a = spin.get(); a && !(tool && tool->placed)) a->speed = 0;
}

void GroundSaw::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* object = other->gameObject();
    // The limb must be strictly higher than the saw when it touches; one coming from below or
    // level is ignored.
    if (!object->CompareTag("Body") || !(object->position().y > gameObject()->position().y)) return;
    BodyPart* part = object->GetComponent<BodyPart>();
    Body* body = part ? part->body.get() : nullptr;
    if (!body || body->isDead) return;
    // Compares the zombie's own height, not the limb's: with range 0.5 and the saw at 1.0, a
    // zombie at 1.4 is taken and one at 1.6 is not. Bodies without a zombie pass here and are
    // discarded in OnUpdate.
    if (Zombie* zombie = body->zombie.get())
        if (std::fabs(zombie->gameObject()->position().y - gameObject()->position().y) > range)
            return;
    for (auto& entry : contactedBodyParts)
        if (entry.first.get() == object) return;  // a second collider of the same limb
    contactedBodyParts.emplace_back(object, part);
}

void GroundSaw::OnTriggerExit(Collider* other) {
    if (!other) return;
    GameObject* object = other->gameObject();
    auto it = std::find_if(contactedBodyParts.begin(), contactedBodyParts.end(),
                           [object](const auto& entry) { return entry.first.get() == object; });
    if (it != contactedBodyParts.end()) contactedBodyParts.erase(it);
}

void GroundSaw::StartRunning() {
    running_ = true;
    if (Animator* a = spin.get()) a->speed = 1;
    if (AudioSource* source = audioSource.get(); source && source->clip && !source->IsPlaying())
        source->Play();
}

void GroundSaw::OnUpdate() {
    // Runs before the placed check, so the saw is also sorted while it is still being positioned.
    SortInFrontOfLane(front.get(), gameObject()->position().y);
    Tool* t = tool.get();
    if (!t || !t->placed) return;
    if (!running_) StartRunning();
    if (Time::time() < activeAt) return;
    // Each pass either erases the front entry or returns, so the loop ends.
    while (!contactedBodyParts.empty()) {
        BodyPart* part = contactedBodyParts.front().second.get();
        Body* body = part ? part->body.get() : nullptr;
        Zombie* zombie = body ? body->zombie.get() : nullptr;
        // A limb that is gone, or not a living zombie's, lets the next one in: a corpse's limb
        // would otherwise hold the blade, cut for nothing, while the zombie behind it walks on.
        if (!zombie || body->isDead) {
            contactedBodyParts.erase(contactedBodyParts.begin());
            continue;
        }
        // Returning without setting activeAt checks the dog again next frame; limbs queued behind
        // it wait too.
        if (zombie->isDog && zombie->isMoveable) return;  // a running dog is not cut; it stays
        Cut(part);
        return;
    }
}

void GroundSaw::Cut(BodyPart* part) {
    Vec3 at = gameObject()->position();
    Vec2 contact(at.x + Random::Range(-0.2f, 0.2f), at.y + Random::Range(0.1f, 0.3f));
    part->Struck(weapon.get(), Vec2(0, 0), contact);
    if (AudioSource* source = audioSource.get(); source && !hitAudio.empty())
        source->PlayOneShot(hitAudio[Random::Range(0, static_cast<int>(hitAudio.size()))]);
    if (ParticleSystem* sparks = cutSparks.get()) {
        // The sparks take the contact point but keep the saw's own depth.
        sparks->gameObject()->SetPosition(Vec3(contact.x, contact.y, at.z));
        sparks->Emit(6);
    }
    // The rest counts from the actual cut: with sleep 0.5, a cut at 10.0 allows the next from
    // 10.5. The limb stays queued and is struck again.
    activeAt = Time::time() + sleep;
}

}  // namespace deadlanes
