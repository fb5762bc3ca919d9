#include "bot/bot_critters.h"

#include <algorithm>
#include <cmath>

#include "animals/animal_trap.h"
#include "animals/chicken.h"
#include "animals/golden_egg.h"
#include "bodies/body.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "player/player.h"
#include "tools/tool.h"
#include "weapons/bullet_fire.h"
#include "weapons/weapon.h"

using namespace engine;

namespace deadlanes {

namespace {
constexpr int kLookEvery = 10;     // frames between two looks for new eggs
constexpr int kGiveUpAfter = 240;  // frames walking to one egg at most
constexpr float kHenRoom = 0.45f;  // a shot passing nearer a hen's body may hit it
}  // namespace

bool IsOpenAnimalTrap(const Tool& tool) {
    const AnimalTrap* trap = tool.gameObject()->GetComponent<AnimalTrap>();
    return trap && !trap->isTrigged;
}

bool CritterWatch::Step(World& world, Player& player, float nearestZombie, Vec2& way) {
    // The game counts the eggs picked up since the world began: today's are those since the
    // bot's first look.
    if (base_ < 0) base_ = GoldenEgg::pickedUp;
    goldenEggs_ = GoldenEgg::pickedUp - base_;
    std::erase_if(eggs_, [](const Ref<GoldenEgg>& egg) { return !egg; });
    if (++frames_ % kLookEvery == 1) {
        hens_.clear();
        for (Chicken* hen : world.FindObjectsOfType<Chicken>())
            if (!hen->gameObject()->IsTemplate()) hens_.emplace_back(hen);
        for (GoldenEgg* egg : world.FindObjectsOfType<GoldenEgg>())
            if (!egg->gameObject()->IsTemplate() &&
                std::none_of(eggs_.begin(), eggs_.end(),
                             [egg](const Ref<GoldenEgg>& e) { return e.get() == egg; }))
                eggs_.emplace_back(egg);
    }

    Vec3 me = player.gameObject()->position();
    GoldenEgg* target = fetching_.get();
    if (!target && nearestZombie > kZombieClear) {
        float best = kEggReach;
        for (const auto& ref : eggs_) {
            GoldenEgg* egg = ref.get();
            if (!egg) continue;
            Vec3 at = egg->gameObject()->position();
            float d = std::hypot(at.x - me.x, at.y - me.y);
            if (d < best) {
                best = d;
                target = egg;
            }
        }
        fetching_ = target;
        fetchFrames_ = 0;
    }
    if (target && (nearestZombie <= kZombieClear || ++fetchFrames_ > kGiveUpAfter)) {
        fetching_ = nullptr;
        target = nullptr;
    }
    if (!target) {
        way = Vec2(0, 0);
        bool wasWalking = walking_;
        walking_ = false;
        return wasWalking;
    }
    Vec3 at = target->gameObject()->position();
    way = Vec2(at.x - me.x, at.y - me.y);
    walking_ = true;
    return true;
}

namespace {
// How near the shot from `from` along `along` (a unit vector) and `reach` long the point passes.
float Miss(Vec2 from, Vec2 along, float reach, Vec2 point) {
    float t = std::clamp((point.x - from.x) * along.x + (point.y - from.y) * along.y, 0.0f, reach);
    return std::hypot(from.x + along.x * t - point.x, from.y + along.y * t - point.y);
}
Vec2 Unit(Vec2 v) {
    float length = std::hypot(v.x, v.y);
    return length > 1e-5f ? Vec2(v.x / length, v.y / length) : Vec2(1, 0);
}
}  // namespace

bool CritterWatch::HenInTheWay(const Player& player, Vec3 aim) const {
    if (hens_.empty()) return false;
    // The shot's line, as far as the gun reaches: from the muzzle the way the gun points now, and
    // the way to the point aimed at (the arm is still turning there).
    Weapon* weapon = player.weapon.get();
    if (!weapon) return false;
    BulletFire* fire = weapon->bulletFire.get();
    GameObject* muzzle = fire ? fire->gameObject() : weapon->gameObject();
    Vec2 from(muzzle->position().x, muzzle->position().y);
    Vec3 r = muzzle->right();
    for (const auto& ref : hens_) {
        Chicken* hen = ref.get();
        Body* body = hen ? hen->body.get() : nullptr;
        // A hen taken along keeps near the player, out of the shots' way as a rule; a visitor
        // walks in from where the zombies come.
        if (!body || body->isDead || hen->isPet || !hen->gameObject()->activeInHierarchy())
            continue;
        Vec2 at(body->gameObject()->position().x, body->gameObject()->position().y);
        if (Miss(from, Unit(Vec2(r.x, r.y)), weapon->damageRange, at) < kHenRoom ||
            Miss(from, Unit(Vec2(aim.x - from.x, aim.y - from.y)), weapon->damageRange, at) <
                kHenRoom)
            return true;
    }
    return false;
}

}  // namespace deadlanes
