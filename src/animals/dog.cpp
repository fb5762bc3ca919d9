/*
 * Splits the dog into deciding and doing. OnTriggerEnter fills detectedZombies; OnUpdate clears
 * out the dead, picks a target and, when actionCooldown runs out, chooses a state; OnFixedUpdate
 * carries that state out by walking to movePos or starting the jump. isAttacking spans the jump:
 * it stops the walking until AttackDone clears it, while AttackHit deals the blow and lets go of
 * the target. FlipByPosition relies on the scale saved in OnStarted.
 */
#include "animals/dog.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Dog, void)

namespace {

// The zombie layer of a root that may move.
constexpr int kZombieMoveLayer = 9;

}  // namespace

void Dog::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("animator", animator);
    v("audioSource", audioSource);
    v("detectCollider", detectCollider);
    v("actionInterval", actionInterval, Between(0, 60));
    v("movePos", movePos);
    v("woof", woof);
    v("attackSounds", attackSounds);
    v("canAttack", canAttack);
    v("player", player);
    v("defaultScaleX", defaultScaleX);
    v("isAttacking", isAttacking);
    v("actionCooldown", actionCooldown);
    v("state", state);
    v("move", move);
    v("movePosReached", movePosReached);
    v("detectedZombies", detectedZombies);
    v("targetZombie", targetZombie);
}

void Dog::RegisterMethods(MethodTable<Dog>& m) {
    m.Add("GoToPlayer", &Dog::GoToPlayer);
    m.Add("AttackStart", &Dog::AttackStart);
    m.Add("AttackHit", &Dog::AttackHit);
    m.Add("AttackDone", &Dog::AttackDone);
    m.Add("AttackSound", &Dog::AttackSound);
    m.Add("Woof", &Dog::Woof);
    m.Add("WoofAgain", &Dog::WoofAgain);
    m.Add("PlayAudio", &Dog::PlayAudio);
    m.Add("PlayAudioOneShot", &Dog::PlayAudioOneShot);
}

void Dog::OnStarted() {
    canAttack = true;
    GameObject* playerObject = gameObject()->world().Find("Player");
    player = playerObject ? playerObject->GetComponent<Player>() : nullptr;
    // Must be read before the first flip, because FaceToward writes this value or its negative
    // into the same scale.
    defaultScaleX = gameObject()->localScale().x;
    Invoke("GoToPlayer", 0.1f);
}

// Takes the player from the campaign game, not from the `player` field; without a game or its
// player the dog stays where it is.
void Dog::GoToPlayer() {
    CampaignGame* game = CampaignGame::Instance();
    Player* p = game ? game->player.get() : nullptr;
    if (!p) return;
    Vec3 at = p->gameObject()->position();
    // It comes in on the street whatever height the player stands at.
    at.y = companion::ClampToStreet(at.y);
    gameObject()->SetPosition(at);
}

void Dog::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("Zombie")) return;
    // Only a zombie's root carries a Zombie; other things tagged so (a chicken) are no zombies.
    Zombie* zombie = other->gameObject()->GetComponent<Zombie>();
    if (!zombie) return;
    // The dog may have other colliders that raise this event, so only a zombie that touches the
    // sight collider counts.
    Collider* sight = detectCollider.get();
    if (!sight || !sight->IsTouching(other)) return;
    for (const auto& z : detectedZombies)
        if (z.get() == zombie) return;
    detectedZombies.push_back(zombie);
    // Ends the current wait, so the next OnUpdate reacts to the newcomer at once.
    actionCooldown = 0;
}

// A target must have a body, be open to knockback, be on the layer of roots that may move and be
// in no animal trap.
bool Dog::IsValidTarget(const Zombie* zombie) const {
    if (!zombie || !zombie->body.get()) return false;
    return zombie->isWeaponKnockbackable && zombie->gameObject()->layer() == kZombieMoveLayer &&
           !zombie->animalTrap.get();
}

void Dog::SetSit(bool sit) {
    if (Animator* a = animator.get()) a->SetBool("Sit", sit);
}

void Dog::OnUpdate() {
    actionCooldown -= Time::deltaTime();

    // Entries leave the list here, on death or when the zombie or its body is gone, and not for
    // walking out of sight.
    std::erase_if(detectedZombies, [](const Ref<Zombie>& z) {
        const Zombie* zombie = z.get();
        const Body* body = zombie ? zombie->body.get() : nullptr;
        return !body || body->isDead;
    });
    if (Animator* a = animator.get())
        a->SetInt("ZombieCount", static_cast<int>(detectedZombies.size()));

    if (!targetZombie.get()) {
        Zombie* nearest = nullptr;
        float best = 999;
        for (const auto& z : detectedZombies) {
            Zombie* zombie = z.get();
            // Nearest to the player, not to the dog: of zombies at 8, 3 and 5 from the player the
            // one at 3 is taken. One at 999 or more is passed over.
            if (!IsValidTarget(zombie) || zombie->playerDistance >= best) continue;
            best = zombie->playerDistance;
            nearest = zombie;
        }
        targetZombie = nearest;
    }
    // A target kept from an earlier frame may have been trapped or changed layer since, so it is
    // tested every frame; a replacement is looked for in the next one.
    if (!IsValidTarget(targetZombie.get())) targetZombie = nullptr;

    Player* p = player.get();
    // A zombie has caught the player: go for it now, whatever the cooldown says.
    if (canAttack && p && !p->isDead && p->zombieContactCount >= 1) {
        for (const auto& z : detectedZombies)
            if (Zombie* zombie = z.get(); zombie && zombie->isTouchPlayer) {
                targetZombie = zombie;
                break;
            }
        state = State::Attack;
        // Pushes the cooldown down on every frame of contact, so that a fresh decision tends to
        // follow soon after the contact ends.
        actionCooldown -= Random::Value() * actionInterval;
        return;
    }

    if (actionCooldown > 0) return;
    // Each decision starts from standing; the branches that want the dog seated set it again.
    SetSit(false);
    // The order matters: a valid target comes first, then catching up with a player more than 5
    // away, then watching zombies it cannot attack. Only with no zombies and the player close does
    // chance choose between strolling and sitting.
    if (targetZombie.get() && canAttack) {
        state = State::Attack;
    } else if (detectedZombies.empty() && p &&
               companion::DistanceXY(p->gameObject()->position(), gameObject()->position()) > 5) {
        Follow(1);
        actionCooldown = Random::Value() * actionInterval;
        return;
    } else if (!detectedZombies.empty()) {
        // It sits and barks at them.
        state = State::Idle;
        SetSit(true);
    } else if (Random::Value() > 0.5f) {
        Follow(Random::Range(0.2f, 0.5f));  // a stroll near the player
    } else {
        state = State::Idle;
        SetSit(true);
    }
    // With an actionInterval of 4 and a roll of 0.5, the next decision is 2 seconds away.
    actionCooldown = Random::Value() * actionInterval;
}

void Dog::Follow(float speed) {
    Player* p = player.get();
    Vec3 at = p ? p->gameObject()->position() : gameObject()->position();
    // For a player at (10, -1) the spot lies between x 9 and 13 and y -3 and 1, so mostly ahead in
    // x. Move later brings y back onto the street.
    movePos = at + Vec3(Random::Range(-1.0f, 3.0f), Random::Range(-2.0f, 2.0f), 0);
    movePosReached = false;
    move = speed;
    state = State::Follow;
}

void Dog::SetMovePos(Vec3 position) {
    movePos = position;
    movePosReached = false;
}

void Dog::OnFixedUpdate() {
    Animator* a = animator.get();
    // Reset on every step; Move sets it again only when the dog really takes a step, so standing
    // shows as 0.
    if (a) a->SetFloat("Move", 0);
    Zombie* target = targetZombie.get();
    if (target && state == State::Attack) {
        if (!isAttacking) {
            // Aimed afresh on every step, so the chase follows a moving zombie until the jump
            // starts.
            SetMovePos(target->gameObject()->position());
            move = 1;
            Vec3 d = target->gameObject()->position() - gameObject()->position();
            // The jump needs the zombie within 1 along the street and 0.2 across it. Setting
            // isAttacking here keeps the trigger from firing again on the next step.
            if (std::fabs(d.x) < 1 && std::fabs(d.y) < 0.2f) {
                isAttacking = true;
                if (a) a->SetTrigger("JumpAttack");
            }
        }
    } else if (state == State::Idle) {
        // Counts the dog as arrived wherever it is, which stops Move and lets it turn to the first
        // zombie below.
        movePosReached = true;
    }
    Move();
    if (!detectedZombies.empty() && movePosReached)
        if (Zombie* first = detectedZombies.front().get())
            FlipByPosition(first->gameObject()->position());
}

void Dog::Move() {
    Vec3 at = gameObject()->position();
    if (movePosReached || isAttacking || companion::DistanceXY(at, movePos) < 0.1f) return;
    movePos.y = companion::ClampToStreet(movePos.y);
    // At a move of 1 a step covers up to 0.15 along the street and 0.0975 across it; a stroll at
    // 0.2 covers a fifth of that.
    gameObject()->SetPosition(companion::StepToward(at, movePos, 0.15f * move));
    if (Animator* a = animator.get()) a->SetFloat("Move", move);
    FlipByPosition(movePos);
}

void Dog::FlipByPosition(Vec3 position) {
    companion::FaceToward(*gameObject(), position, defaultScaleX);
}

void Dog::AttackStart() {
    // Holds off ordinary decisions during the jump; AttackDone replaces the wait, and a newly
    // sighted zombie cuts it short.
    actionCooldown = 5;
    isAttacking = true;
}

// The first case that fits wins. A zombie touching the player takes the double power whatever its
// weight or kind, and the dog's facing matters only for the plain rest. The power is negative only
// there, with the dog facing left.
Dog::Hit Dog::HitFor(bool touchesPlayer, bool leftOfPlayer, bool heavy, bool zombieDog,
                     bool facingRight) {
    if (touchesPlayer) return {leftOfPlayer ? "fallDownFront" : "fallDownBack", 2000};
    if (heavy || zombieDog) return {"knockback", 1000};
    if (facingRight) return {"fallDownBack", 1000};
    return {"fallDownFront", -1000};
}

void Dog::AttackHit() {
    Zombie* target = targetZombie.get();
    if (!target || !target->animator.get() || target->animalTrap.get()) return;
    Player* p = player.get();
    const float playerX = p ? p->gameObject()->position().x : 0;
    const Body* body = target->body.get();
    // A zombie dog is known by a "DogBody" object found under its body.
    const bool zombieDog = body && body->gameObject()->Find("DogBody") != nullptr;
    // The weight limit is strict: a health of 500 is not heavy, 501 is.
    Hit hit = HitFor(target->isTouchPlayer,
                     target->gameObject()->position().x<playerX, target->health> 500, zombieDog,
                     gameObject()->localScale().x > 0);
    target->Knockback(hit.power, hit.animation);
    // Let go after the hit, so that OnUpdate chooses anew instead of chasing the same zombie by
    // default.
    targetZombie = nullptr;
}

void Dog::AttackDone() {
    isAttacking = false;
    // Sends the dog back toward the player at full pace and takes it out of the attack state. The
    // wait set next is at least half a second, though a zombie touching the player overrides it.
    Follow(1);
    actionCooldown = Random::Range(0.5f, actionInterval);
}

void Dog::AttackSound() {
    companion::PlayOne(audioSource.get(), attackSounds);
}

void Dog::Woof() {
    if (AudioSource* source = audioSource.get(); source && source->enabled())
        companion::PlayOne(source, woof);
}

void Dog::WoofAgain() {
    // Without zombies there is no second bark; otherwise about half the calls give one.
    if (detectedZombies.empty() || Random::Value() > 0.5f) return;
    if (Animator* a = animator.get()) a->Play("Woof", 0.65f);
}

void Dog::PlayAudio(const AudioClip* audioClip) {
    AudioSource* source = audioSource.get();
    if (!source || !source->enabled()) return;
    // Replaces the source's own clip, which stays set afterwards; PlayAudioOneShot leaves that
    // clip as it is.
    source->clip = audioClip;
    source->Play();
}

void Dog::PlayAudioOneShot(const AudioClip* audioClip) {
    if (AudioSource* source = audioSource.get(); source && audioClip)
        source->PlayOneShot(audioClip);
}

}  // namespace deadlanes
