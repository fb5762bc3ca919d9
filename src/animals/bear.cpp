/*
 * Drives a companion bear that roams around the player, sometimes charges at a zombie and mauls
 * those it touches. SetMove picks a destination and pace and schedules itself again, while
 * OnUpdate walks there and then looks for a chance to attack. The trigger callbacks keep the list
 * of touched zombies that CheckAndAttack draws its target from. An attack holds the bear in place
 * until the delayed AttackDone releases it, with the damage landing in a separate delayed call.
 */
#include "animals/bear.h"

#include <algorithm>

#include "animals/companion_rules.h"
#include "bodies/body.h"
#include "bodies/zombie.h"
#include "campaign/campaign_game.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Bear, void)

void Bear::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("audioSource", audioSource);
    v("bodyCollider", bodyCollider);
    v("speed", speed, Between(0, 100));
    v("maxAttackInterval", maxAttackInterval, Between(0, 600));
    v("minAttackInterval", minAttackInterval, Between(0, 600));
    v("maxActionInterval", maxActionInterval, Between(0, 600));
    v("minActionInterval", minActionInterval, Between(0, 600));
    v("dashChance", dashChance, Between(0, 1));
    v("attackAudios", attackAudios);
    v("hurtAudios", hurtAudios);
    v("dashHitAudios", dashHitAudios);
    v("canAttack", canAttack);
    v("attackInterval", attackInterval, Between(0, 600));
    v("isDash", isDash);
    v("_speed", _speed);
    v("move", move);
    v("state", state);
    v("movePos", movePos);
    v("defaultScaleX", defaultScaleX);
    v("lastAttack", lastAttack);
    v("contactedZombies", contactedZombies);
    v("targetZombie", targetZombie);
}

// Invoke finds these methods by text, so each name here must match the string passed to it.
void Bear::RegisterMethods(MethodTable<Bear>& m) {
    m.Add("GoToPlayer", &Bear::GoToPlayer);
    m.Add("SetMove", &Bear::SetMove);
    m.Add("AttackHurt", &Bear::AttackHurt);
    m.Add("AttackDone", &Bear::AttackDone);
}

void Bear::OnStarted() {
    canAttack = true;
    state = State::idle;
    // Kept as the base width for FlipByPosition.
    defaultScaleX = gameObject()->localScale().x;
    _speed = speed;
    move = 0;
    Invoke("SetMove", 0);
    Invoke("GoToPlayer", 0.1f);
}

void Bear::GoToPlayer() {
    if (GameObject* p = companion::PlayerObject()) gameObject()->SetPosition(p->position());
}

// Chooses the next destination. With the player at x 5, a stroll aims between x 3 and 15, so it
// leans to the right; without a player the previous destination stays.
void Bear::SetMove() {
    GameObject* p = companion::PlayerObject();
    if (p)
        movePos = p->position() + Vec3(Random::Range(-2.0f, 10.0f), Random::Range(-2.0f, 2.0f), 0);
    // A dashChance of 0.3 gives a charge about three times in ten.
    if (dashChance > Random::Value()) {
        // A charge: what it touches now is run into once its collider is back next frame.
        if (Collider* c = bodyCollider.get()) c->SetEnabled(false);
        isDash = true;
        _speed = kDashSpeed * speed;
        move = 2;
        CampaignGame* game = CampaignGame::Instance();
        // The charge aims at where the zombie stands now and does not follow it. With no zombies,
        // or a picked one that is gone, it runs to the stroll point instead.
        if (game && !game->zombies.empty()) {
            int pick = Random::Range(0, static_cast<int>(game->zombies.size()));
            if (Zombie* z = game->zombies[pick].get()) movePos = z->gameObject()->position();
        }
        companion::PlayOne(audioSource.get(), attackAudios);
    } else {
        isDash = false;
        move = 1;
        _speed = speed;
    }
    movePos.y = companion::ClampToStreet(movePos.y);
    // Keeps the cycle going. The next call replaces the destination even if the bear has not
    // arrived, and may end a charge halfway.
    Invoke("SetMove", Random::Range(minActionInterval, maxActionInterval));
}

void Bear::OnTriggerEnter(Collider* other) {
    Zombie* zombie = companion::ZombieOf(other);
    if (!zombie) return;
    // Noted before the charge test, because ordinary attacks also need the contact.
    companion::Notice(contactedZombies, other);
    if (!isDash || move <= 0) return;
    // Run into on a charge: bowled over, pushed on when it stands ahead of the bear.
    companion::PlayOne(audioSource.get(), dashHitAudios);
    // An equal x counts as ahead: only a zombie to the left of the bear gets the zero push.
    if (zombie->gameObject()->position().x >= gameObject()->position().x)
        zombie->Knockback(2000, "fallDownBack");
    else
        zombie->Knockback(0, "fallDownFront");
}

void Bear::OnTriggerExit(Collider* other) {
    companion::Forget(contactedZombies, other);
}

void Bear::OnUpdate() {
    if (Collider* c = bodyCollider.get(); c && !c->enabled()) c->SetEnabled(true);
    Animator* a = animator.get();
    Zombie* target = targetZombie.get();
    // While attacking a target that still exists, the bear only turns to face it: no walking and
    // no new attack. If the target vanishes, movement resumes at once.
    if (state == State::attack && target) {
        FlipByPosition(target->gameObject()->position());
        return;
    }
    Vec3 at = gameObject()->position();
    // A step covers half of _speed per second: at _speed 2 and a 0.02 s frame, 0.02 units.
    // Arriving ends the charge, and the bear stands until SetMove runs again.
    if (companion::DistanceXY(at, movePos) > kArrival) {
        state = State::move;
        gameObject()->SetPosition(
            companion::StepToward(at, movePos, 0.5f * _speed * Time::deltaTime()));
        FlipByPosition(movePos);
    } else {
        state = State::idle;
        isDash = false;
        move = 0;
    }
    if (a) a->SetFloat("Move", move);
    CheckAndAttack();
}

void Bear::CheckAndAttack() {
    if (!canAttack || isDash || Time::time() - lastAttack < attackInterval ||
        contactedZombies.empty())
        return;
    state = State::attack;
    // The stamp lies in the future, so the random pause adds to attackInterval: at time 10 with a
    // pause of 2 and an interval of 1, the next attack can come at 13.
    lastAttack = Time::time() + Random::Range(minAttackInterval, maxAttackInterval);
    if (Animator* a = animator.get()) a->SetTrigger("Attack");
    companion::PlayOne(audioSource.get(), attackAudios);
    // Scheduled before the search for a living zombie, so the attack state ends even when none is
    // found.
    Invoke("AttackDone", kDoneDelay);
    Zombie* first = companion::FirstLiving(contactedZombies);
    if (!first) return;
    targetZombie = first;
    Invoke("AttackHurt", kHurtDelay);
}

void Bear::AttackHurt() {
    // The target may have gone during the delay since the attack began; then neither damage nor
    // sound follows.
    Zombie* target = targetZombie.get();
    if (!target) return;
    companion::Maul(*gameObject(), *target);
    companion::PlayOne(audioSource.get(), hurtAudios);
}

void Bear::AttackDone() {
    state = State::idle;
}

void Bear::FlipByPosition(Vec3 position) {
    companion::FaceToward(*gameObject(), position, defaultScaleX);
}

}  // namespace deadlanes
