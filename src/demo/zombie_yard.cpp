/*
 * Runs a self-playing fight from the fixed update: walkers whose zombie is gone are dropped, each
 * remaining one is directed, and a new one is spawned when the timer and the living count allow.
 * Spawn gives each walker a fate by its turn number, and Direct plays that fate out from the
 * walker's distance to the figure and its own timers. Shots are applied straight to a named limb
 * by Shoot, so aim and obstacles play no part.
 */
#include "demo/zombie_yard.h"

#include <algorithm>
#include <cmath>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/body_part_fire.h"
#include "bodies/zombie.h"
#include "data/do.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/line_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(ZombieYard, void)

void ZombieYard::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("kinds", kinds);
    v("spawnInterval", spawnInterval);
    v("spawnDistance", spawnDistance);
    v("maxZombies", maxZombies);
    v("shootDistance", shootDistance);
    v("shotInterval", shotInterval);
    v("gun", gun);
    v("fire", fire);
    v("tracer", tracer);
    v("audioSource", audioSource);
    v("shotAudios", shotAudios);
    v("player", player);
}

void ZombieYard::OnStarted() {
    if (!player) player = Player::Instance();
    nextSpawn_ = engine::Time::time() + 0.2f;
}

namespace {

// Looks for the limb below the zombie's root first and then below "DogBody/", so one path serves
// both rigs. Gives null when the object is missing or carries no BodyPart.
BodyPart* LimbOf(Zombie* z, const char* path) {
    engine::GameObject* root = z->gameObject();
    engine::GameObject* o = root->Find(path);
    if (!o) o = root->Find(std::string("DogBody/") + path);
    return o ? o->GetComponent<BodyPart>() : nullptr;
}

}  // namespace

// An early return before the end leaves spawned_ alone, so the same kind and fate are due again at
// the next attempt.
void ZombieYard::Spawn() {
    if (kinds.empty() || Ground::groundColliders.empty()) return;
    Zombie* prefab = kinds[static_cast<size_t>(spawned_) % kinds.size()].get();
    Player* p = player.get();
    if (!prefab || !p) return;
    auto& lanes = Ground::groundColliders;
    // The upper bound is exclusive, as the sound pick in Shoot also relies on, so the first and
    // the last lane are left out: with five lanes the index is 1, 2 or 3.
    engine::GameObject* lane =
        lanes[static_cast<size_t>(engine::Random::Range(1, static_cast<int>(lanes.size()) - 1))]
            .get();
    if (!lane) return;
    float x = p->gameObject()->position().x + spawnDistance + engine::Random::Range(0.0f, 2.0f);
    engine::GameObject* copy =
        engine::Instantiate(prefab->gameObject(), engine::Vec3(x, lane->position().y, 0), 0);
    Zombie* z = copy->GetComponent<Zombie>();
    if (!z) return;
    z->player = p;
    if (Body* b = z->body.get()) b->SetColliderLayer(lane->layer());
    // Fates go round in sixes while kinds go round by their own count. With four kinds, turn 5
    // takes kinds[1] and the last Shot. Shot is listed twice, so it falls to two walkers in six.
    static const Fate kFates[] = {Fate::Shot, Fate::Calf, Fate::Bite,
                                  Fate::Fire, Fate::Kick, Fate::Shot};
    Walker w;
    w.zombie = z;
    w.fate = kFates[spawned_ % 6];
    if (w.fate == Fate::Kick) {
        // The kick reaches only its own lane: this one walks the figure's lane.
        float y = p->gameObject()->position().y;
        // The random lane is the starting candidate and only a strictly nearer one replaces it.
        // The collider layer must then be set again to match the lane the copy is moved to.
        engine::GameObject* best = lane;
        for (auto& ref : lanes)
            if (engine::GameObject* l = ref.get();
                l && std::fabs(l->position().y - y) < std::fabs(best->position().y - y))
                best = l;
        copy->SetPosition(engine::Vec3(x, best->position().y, 0));
        if (Body* b = z->body.get()) b->SetColliderLayer(best->layer());
    }
    walkers_.push_back(w);
    ++spawned_;
}

void ZombieYard::Shoot(Zombie* z, const char* limbPath) {
    Weapon* weapon = gun.get();
    BodyPart* part = LimbOf(z, limbPath);
    if (!weapon || !part) return;
    engine::Vec3 at = part->gameObject()->position();
    engine::Vec2 contact(at.x, at.y + engine::Random::Range(0.05f, 0.2f));
    Player* p = player.get();
    if (engine::GameObject* t = tracer.get(); t && p) {
        engine::GameObject* streak = engine::Instantiate(t, engine::Vec3(0, 0, 0), 0);
        if (auto* line = streak->GetComponent<engine::LineRenderer>()) {
            // The streak is level at the contact height, whatever the height of the figure, and
            // starts half a unit ahead of it.
            engine::Vec3 from = p->gameObject()->position();
            line->positions = {engine::Vec3(from.x + 0.5f, contact.y, 0),
                               engine::Vec3(contact.x, contact.y, 0)};
        }
        engine::Destroy(streak, 0.06f);
    }
    if (engine::AudioSource* source = audioSource.get(); source && !shotAudios.empty())
        source->PlayOneShot(
            shotAudios[engine::Random::Range(0, static_cast<int>(shotAudios.size()))]);
    part->Struck(weapon, engine::Vec2(1, 0), contact);
}

void ZombieYard::Direct(Walker& w) {
    Zombie* z = w.zombie.get();
    Player* p = player.get();
    Body* b = z ? z->body.get() : nullptr;
    if (!z || !p || !b || b->isDead) return;
    const float now = engine::Time::time();
    // Signed distance: a zombie that has passed the figure gives a negative value and still counts
    // as close. In the switch below, break leads on to the ordinary shot at the end, while return
    // means no such shot in this step.
    const float dx = z->gameObject()->position().x - p->gameObject()->position().x;
    switch (w.fate) {
        case Fate::Kick:
            if (!w.done && dx < 1.1f) {
                p->Kick();
                w.done = true;
                w.nextShot = now + 1.5f;  // finished off if the kick only knocked it down
            }
            if (!w.done || now < w.nextShot) return;
            break;
        case Fate::Fire:
            if (!w.done && dx < shootDistance + 1) {
                BodyPart* chest = LimbOf(z, "ChestRb");
                if (engine::GameObject* f = fire.get(); chest && f && !chest->onFire) {
                    engine::GameObject* copy = engine::Instantiate(f, chest->gameObject());
                    copy->SetLocalPosition(engine::Vec3(0, 0.3f, 0));
                    chest->onFire = copy->GetComponent<BodyPartFire>();
                }
                w.done = true;
            }
            return;  // it burns down by itself
        case Fate::Calf:
            // With shootDistance 4 the calf is shot at from under 5.5 units, once per
            // shotInterval, until the zombie can no longer stand. Only then is done set, and the
            // ordinary shots wait four seconds more.
            if (!w.done && dx < shootDistance + 1.5f) {
                if (now < w.nextShot) return;
                w.nextShot = now + shotInterval;
                Shoot(z, "LeftThighRb/CalfRb");
                if (!z->isStandable) {
                    w.done = true;
                    w.nextShot = now + 4;  // let it crawl a while
                }
                return;
            }
            if (!w.done || now < w.nextShot) return;
            break;
        case Fate::Bite:
            // The first touch is remembered even if contact is lost later; -1 means not yet
            // touched. Shooting starts 2.5 seconds after it.
            if (z->isTouchPlayer && w.bitingSince < 0) w.bitingSince = now;
            if (w.bitingSince < 0 || now < w.bitingSince + 2.5f) return;
            break;
        case Fate::Shot:
            if (dx > shootDistance) return;
            break;
    }
    if (now < w.nextShot) return;
    w.nextShot = now + shotInterval;
    Shoot(z, engine::Random::Value() < 0.35f ? "ChestRb/HeadRb" : "ChestRb");
}

void ZombieYard::OnFixedUpdate() {
    Player* p = player.get();
    if (!p) return;
    // The figure only stands there: keep it on its feet for the show.
    DO::Campaign().playerHealth = std::max(DO::Campaign().playerHealth, 100.0f);
    const float now = engine::Time::time();
    // Must come before the loop that directs the walkers. Corpses still in the world stay listed
    // but are not counted as alive.
    std::erase_if(walkers_, [](const Walker& w) { return !w.zombie.get(); });
    int alive = 0;
    for (Walker& w : walkers_) {
        Direct(w);
        if (Zombie* z = w.zombie.get(); z && z->body && !z->body->isDead) ++alive;
    }
    // At the limit nextSpawn_ is left in the past, so a replacement comes on the first step with
    // room instead of a full interval later.
    if (now >= nextSpawn_ && alive < maxZombies) {
        Spawn();
        nextSpawn_ = now + spawnInterval;
    }
}

}  // namespace deadlanes
