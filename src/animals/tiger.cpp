/*
 * Moves the tiger between timed destinations and breaks off for pounces. SetMove and FindMilk run
 * on timers and leave movePos and milk for OnUpdate, which walks, stands or sits and then tries an
 * attack. The trigger callbacks maintain contactedZombies, from which CheckAndAttack takes its
 * target; delayed calls then land the blow and release the tiger. Together, state and targetZombie
 * decide whether a frame walks or only turns.
 */
#include "animals/tiger.h"

#include <algorithm>

#include "animals/companion_rules.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tools/tool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Tiger, void)

void Tiger::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("audioSource", audioSource);
    v("speed", speed, Between(0, 100));
    v("maxAttackInterval", maxAttackInterval, Between(0, 600));
    v("minAttackInterval", minAttackInterval, Between(0, 600));
    v("maxActionInterval", maxActionInterval, Between(0, 600));
    v("minActionInterval", minActionInterval, Between(0, 600));
    v("attackAudios", attackAudios);
    v("hurtAudios", hurtAudios);
    v("canAttack", canAttack);
    v("attackInterval", attackInterval, Between(0, 600));
    v("state", state);
    v("movePos", movePos);
    v("defaultScaleX", defaultScaleX);
    v("milk", milk);
    v("lastAttack", lastAttack);
    v("contactedZombies", contactedZombies);
    v("targetZombie", targetZombie);
}

void Tiger::RegisterMethods(MethodTable<Tiger>& m) {
    m.Add("GoToPlayer", &Tiger::GoToPlayer);
    m.Add("SetMove", &Tiger::SetMove);
    m.Add("FindMilk", &Tiger::FindMilk);
    m.Add("Sit", &Tiger::Sit);
    m.Add("AttackHurt", &Tiger::AttackHurt);
    m.Add("AttackDone", &Tiger::AttackDone);
}

void Tiger::OnStarted() {
    canAttack = true;
    state = State::idle;
    // Read before this class flips the tiger, so later flips start from the scale it was set up
    // with.
    defaultScaleX = gameObject()->localScale().x;
    Invoke("SetMove", 0);
    Invoke("GoToPlayer", 0.1f);
    InvokeRepeating("FindMilk", 0, 3);
}

void Tiger::GoToPlayer() {
    if (GameObject* p = companion::PlayerObject()) gameObject()->SetPosition(p->position());
}

void Tiger::FindMilk() {
    if (milk.get()) return;
    for (GameObject* o : gameObject()->world().FindGameObjectsWithTag("Player")) {
        // The tag alone is not enough: the name picks out the milk, and placed leaves out a bottle
        // not yet set down.
        if (o->name() != "Milk(Clone)") continue;
        Tool* tool = o->GetComponent<Tool>();
        if (tool && tool->placed) {
            milk = o;
            return;
        }
    }
}

void Tiger::SetMove() {
    GameObject* p = companion::PlayerObject();
    GameObject* bottle = milk.get();
    // The difference is signed: with the player at x 10, a bottle at 8.5 (1.5) or 25 (-15) draws
    // the tiger, one at 7 (3) does not.
    if (bottle && p && p->position().x - bottle->position().x < 2) {
        movePos = bottle->position();
    } else if (p) {
        movePos = p->position() + Vec3(Random::Range(-1.0f, 3.0f), Random::Range(-2.0f, 2.0f), 0);
        movePos.y = companion::ClampToStreet(movePos.y);
    }
    Invoke("SetMove", Random::Range(minActionInterval, maxActionInterval));
}

void Tiger::Sit() {
    SetSit(Random::Value() > 0.5f);
}

void Tiger::SetSit(bool sit) {
    if (Animator* a = animator.get()) a->SetBool("Sit", sit);
}

void Tiger::OnTriggerEnter(Collider* other) {
    companion::Notice(contactedZombies, other);
}

void Tiger::OnTriggerExit(Collider* other) {
    companion::Forget(contactedZombies, other);
}

void Tiger::OnUpdate() {
    Zombie* target = targetZombie.get();
    // During a pounce the tiger stands still and only turns; AttackDone or the loss of the target
    // ends this.
    if (state == State::attack && target) {
        FlipByPosition(target->gameObject()->position());
        return;
    }
    Animator* a = animator.get();
    Vec3 at = gameObject()->position();
    if (companion::DistanceXY(at, movePos) > kArrival) {
        state = State::move;
        gameObject()->SetPosition(
            companion::StepToward(at, movePos, 0.5f * speed * Time::deltaTime()));
        FlipByPosition(movePos);
        if (a) {
            a->SetBool("Sit", false);
            a->SetFloat("Move", 1);
        }
    } else {
        state = State::idle;
        if (a) a->SetFloat("Move", 0);
        GameObject* bottle = milk.get();
        if (bottle && companion::DistanceXY(at, bottle->position()) < kSitByMilk &&
            Time::time() - lastAttack > kRestBeforeSit)
            SetSit(true);
    }
    // Comes last because the branches above write state and would overwrite the attack set here.
    CheckAndAttack();
}

void Tiger::CheckAndAttack() {
    if (!canAttack || Time::time() - lastAttack < attackInterval || contactedZombies.empty())
        return;
    state = State::attack;
    // The stored time lies ahead of now by a random wait that adds to attackInterval: with 1 to 2
    // s and 1.2 s, the next pounce comes no sooner than 2.2 to 3.2 s later.
    lastAttack = Time::time() + Random::Range(minAttackInterval, maxAttackInterval);
    SetSit(false);
    if (Animator* a = animator.get()) a->SetTrigger("Attack");
    companion::PlayOne(audioSource.get(), attackAudios);
    // This delay is longer than kHurtDelay, so the blow lands at 0.4 s, before the tiger is
    // released at 0.5 s.
    Invoke("AttackDone", kDoneDelay);
    Zombie* first = companion::FirstLiving(contactedZombies);
    if (!first) return;
    targetZombie = first;
    Invoke("AttackHurt", kHurtDelay);
}

void Tiger::AttackHurt() {
    Zombie* target = targetZombie.get();
    // The target may have gone during the delay; then there is neither a blow nor its sound.
    if (!target) return;
    companion::Maul(*gameObject(), *target);
    companion::PlayOne(audioSource.get(), hurtAudios);
}

void Tiger::AttackDone() {
    state = State::idle;
}

void Tiger::FlipByPosition(Vec3 position) {
    companion::FaceToward(*gameObject(), position, defaultScaleX);
}

}  // namespace deadlanes
