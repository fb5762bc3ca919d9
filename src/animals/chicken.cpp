/*
 * Runs a hen's life as a chain of timers, flags and events. OnStarted hooks the body's death and,
 * for a visitor, the wave start, which leads to CheckAndDeploy. ScheduleLaying arms DropEggStart,
 * which sets isDropEgg; OnFixedUpdate holds the stroll while that flag is up, and DropEggEnd
 * lowers it and arms the next laying. Die sets dead_, which the other steps test first, so late
 * timers and events do nothing.
 */
#include "animals/chicken.h"

#include <algorithm>
#include <cmath>

#include "animals/stroll_controller.h"
#include "bodies/body.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "hazards/ground.h"
#include "player/player.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Chicken, void)

void Chicken::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("rb", rb);
    v("isPet", isPet);
    v("animator", animator);
    v("sc", sc);
    v("audioSource", audioSource);
    v("layEggAudio", layEggAudio);
    v("layShitAudio", layShitAudio);
    v("body", body);
    v("deployChance", deployChance);
    v("minLayEggInterval", minLayEggInterval, Between(0, 3600));
    v("maxLayEggInterval", maxLayEggInterval, Between(0, 3600));
    v("maxLayEgg", maxLayEgg, Between(0, 1000));
    v("layEggCount", layEggCount, Between(0, 1000));
    v("egg", egg);
    v("shit", shit);
    v("diePs", diePs);
    v("defaultScale", defaultScale);
    v("isDropEgg", isDropEgg);
}

void Chicken::RegisterMethods(MethodTable<Chicken>& m) {
    m.Add("CheckAndDeploy", &Chicken::CheckAndDeploy);
    m.Add("Die", &Chicken::Die);
    m.Add("DropEggStart", &Chicken::DropEggStart);
    m.Add("DropEggEnd", &Chicken::DropEggEnd);
}

void Chicken::OnStarted() {
    GameObject* self = gameObject();
    // The listeners hold a Ref instead of `this`, so an event that fires after the hen is
    // destroyed finds null and does nothing.
    Ref<Chicken> me(this);
    if (!isPet) {
        if (CampaignGame* game = CampaignGame::Instance()) {
            waveListener_ = game->onWaveStart.AddListener([me](const Arg&) {
                if (Chicken* c = me.get()) c->CheckAndDeploy();
            });
            // Kept so that Die can tell whether the current game is still the one that gave out
            // waveListener_.
            listenedGame_ = game->handle();
        }
        self->SetActive(false);  // it waits out of sight
    }
    if (StrollController* s = sc.get()) {
        Player* player = Player::Instance();
        s->followTarget = player ? player->gameObject() : nullptr;
        KeepStrollOnTheLanes(*s);
    }
    Vec3 scale = self->localScale();
    // Read before OnFixedUpdate mirrors the x scale; read later, it could hold the mirrored value
    // and turn the hen's facing round.
    defaultScale = Vec2(scale.x, scale.y);
    if (Body* b = body.get())
        b->onDie.AddListener([me](const Arg&) {
            if (Chicken* c = me.get()) c->Die();
        });
    isDropEgg = false;
    // A visitor's laying clock starts when it turns up: a laying begun out of sight would never
    // come to its end (its animation does not play), and it would stand still for good.
    if (isPet) ScheduleLaying();
}

void Chicken::ScheduleLaying() {
    Invoke("DropEggStart", Random::Range(minLayEggInterval, maxLayEggInterval));
}

void Chicken::CheckAndDeploy() {
    CampaignGame* game = CampaignGame::Instance();
    if (dead_ || !game) return;
    const int day = DO::Campaign().day;
    // The day's chance is shared out over its waves: a curve value of 0.5 on a day of 5 waves
    // gives 0.1 at each wave start. The max keeps a day with no waves from dividing by zero.
    float p = deployChance.Evaluate(static_cast<float>(day)) /
              static_cast<float>(std::max(game->waveTotal, 1));
    // The roll stands first on purpose of order: it is drawn, and rolls_ advances, even when the
    // hen is already out. A p of 0 lets no visit through, since the roll is at least 0.
    if (VisitRoll(day) >= p || gameObject()->activeSelf()) return;
    if (StrollController* s = sc.get()) {
        s->pause = false;
        s->SetEnabled(true);
    }
    GameObject* self = gameObject();
    self->SetActive(true);
    Player* player = game->player.get();
    if (!player) player = Player::Instance();
    if (player) {
        Vec3 at = player->gameObject()->position();
        self->SetPosition(Vec3(at.x + kVisitAhead, at.y, at.z));
        // The rigidbody gets the same spot as the object, so that the two agree from the first
        // physics step.
        if (Rigidbody* r = rb.get()) r->SetPosition(Vec2(at.x + kVisitAhead, at.y));
    }
    KeepToLane();
    // Drops a laying that is still pending before arming a new one, so that a single timer runs.
    CancelInvoke("DropEggStart");
    ScheduleLaying();
}

// The visit's roll comes from the run's seed, the day and the count of rolls so far, not from the
// game's generator: a hen waiting out of sight leaves the day's draws (the zombies' lanes, kinds
// and looks) as they would be without it, and a seeded run still plays the same.
float Chicken::VisitRoll(int day) {
    // The day fills the upper 32 bits and the roll count is spread by an odd multiplier, so
    // different days and rolls start from different values. The shifts and multiplications below
    // then mix the bits.
    uint64_t x = Random::CurrentSeed() ^ (static_cast<uint64_t>(day) << 32) ^
                 (static_cast<uint64_t>(++rolls_) * 0xd1b54a32d192ed03ULL);
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    x ^= x >> 31;
    // The shift leaves 24 bits, 0 to 16777215, which a float holds exactly; dividing by 16777215
    // makes both 0 and 1 reachable.
    return static_cast<float>(x >> 40) / static_cast<float>((1u << 24) - 1);
}

// Gives the body's colliders the layer of the nearest lane's ground. lane_ remembers the last
// lane, so the layer is set only on a change; a dead body keeps the layer it had.
void Chicken::KeepToLane() {
    Body* b = body.get();
    if (!b || b->isDead) return;
    int lane = Ground::NearestLane(gameObject()->position().y);
    if (lane < 0 || lane == lane_) return;
    lane_ = lane;
    if (GameObject* ground = Ground::groundColliders[static_cast<size_t>(lane)].get())
        b->SetColliderLayer(ground->layer());
}

void Chicken::OnFixedUpdate() {
    if (dead_) return;
    KeepToLane();
    StrollController* s = sc.get();
    if (isDropEgg) {
        if (s) s->pause = true;
        return;
    }
    if (s) s->pause = false;
    Rigidbody* r = rb.get();
    Vec2 v = r ? r->velocity() : Vec2(0, 0);
    GameObject* self = gameObject();
    if (v.x != 0) {
        Vec3 scale = self->localScale();
        // The unmirrored hen faces left: with a default x scale of 1, a velocity of 2 to the right
        // gives -1. At zero x velocity the last facing stays.
        float x = v.x > 0 ? -defaultScale.x : defaultScale.x;
        if (scale.x != x) self->SetLocalScale(Vec3(x, scale.y, scale.z));
    }
    if (Animator* a = animator.get()) a->SetFloat("speed", std::sqrt(v.x * v.x + v.y * v.y));
}

void Chicken::OnUpdate() {
    Body* b = body.get();
    // Turns health that has run out into a death; Chicken::Die then follows through the onDie
    // listener.
    if (b && !b->isDead && b->health <= 0) b->Die();
}

void Chicken::DropEggStart() {
    if (dead_) return;
    CampaignGame* game = CampaignGame::Instance();
    // Between waves nothing is laid: the hen draws a fresh wait and tries again.
    if (game && game->isWaveCleared) {
        ScheduleLaying();
        return;
    }
    isDropEgg = true;
    if (Animator* a = animator.get()) a->SetTrigger("dropEgg");
}

void Chicken::DropEggEnd() {
    if (dead_) return;
    isDropEgg = false;
    World& world = gameObject()->world();
    Vec3 at = gameObject()->position();
    AudioSource* source = audioSource.get();
    // With the default maxLayEgg of 1, the first laying finds a count of 0 and drops an egg; each
    // later one finds 1 and leaves droppings.
    if (layEggCount < maxLayEgg) {
        if (source && layEggAudio) source->PlayOneShot(layEggAudio);
        if (GameObject* t = egg.get()) world.Instantiate(t, at, 0)->SetActive(true);
        layEggCount += 1;
    } else {
        if (source && layShitAudio) source->PlayOneShot(layShitAudio);
        if (GameObject* t = shit.get()) world.Instantiate(t, at, 0)->SetActive(true);
    }
    // The next wait begins only now that this laying has ended, so two layings cannot overlap.
    ScheduleLaying();
}

void Chicken::Die() {
    // Makes a second call harmless: the feathers appear once and the components are destroyed
    // once.
    if (dead_) return;
    dead_ = true;
    GameObject* self = gameObject();
    World& world = self->world();
    if (GameObject* t = diePs.get()) world.Instantiate(t, self->position(), 0)->SetActive(true);
    if (!isPet && waveListener_ >= 0) {
        CampaignGame* game = CampaignGame::Instance();
        // A listener number means something only to the game that issued it; in another game it
        // could belong to someone else.
        if (game && game->handle() == listenedGame_)
            game->onWaveStart.RemoveListener(waveListener_);
        waveListener_ = -1;
    }
    // A dead chicken lays nothing more and walks no further; what is left lies on the street.
    CancelInvoke("DropEggStart");
    isDropEgg = false;
    if (StrollController* s = sc.get()) s->SetEnabled(false);
    if (Rigidbody* r = rb.get()) {
        r->SetVelocity(Vec2(0, 0));
        world.Destroy(r);
    }
    for (Collider* c : self->GetComponents<Collider>()) world.Destroy(c);
    if (Animator* a = animator.get()) world.Destroy(a);
}

}  // namespace deadlanes
