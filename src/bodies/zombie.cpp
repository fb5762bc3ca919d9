/*
 * Runs one zombie from its deployment to its death: it grows stronger with the day, walks along a
 * lane, catches and bites the player, hurts placed tools, reels from shots and pays money when it
 * dies. OnFixedUpdate drives it in a set order: lane, stun, steering, then attack target.
 * SteerToward passes the wanted velocity through KeepRoom, which reads the other zombies in the
 * campaign's list, so OnStarted has to enter it there and Unlist has to take it out. Contact
 * events fill contactedPlayerObject, and the attack target is refilled from it.
 */
#include "bodies/zombie.h"

#include <algorithm>
#include <cmath>

#include "animals/animal_trap.h"
#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/vomit.h"
#include "campaign/campaign_game.h"
#include "data/do.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "player/player_body.h"
#include "tools/tool.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(Zombie, void)

void Zombie::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("body", body);
    v("deployPriority", deployPriority);
    v("deployAfterDay", deployAfterDay, engine::Between(0, 10000));
    v("health", health, engine::Between(1, 1000000));
    v("damage", damage, engine::Between(0, 10000));
    v("money", money, engine::Between(0, 100000));
    v("speed", speed, engine::Between(0, 20));
    v("realSpeed", realSpeed);
    v("isDog", isDog);
    v("vomitChance", vomitChance, engine::Between(0, 1));
    v("speedDeviation", speedDeviation, engine::Between(1, 3));
    v("isStandable", isStandable);
    v("isMoveable", isMoveable);
    v("isWeaponKnockbackable", isWeaponKnockbackable);
    v("isAttackable", isAttackable);
    v("isTouchPlayer", isTouchPlayer);
    v("isResting", isResting);
    v("isBurning", isBurning);
    v("flummoxUntil", flummoxUntil);
    v("animalTrap", animalTrap);
    v("rb", rb);
    v("col", col);
    v("animator", animator);
    v("attackTarget", attackTarget);
    v("attackSleep", attackSleep, engine::Between(0, 60));
    v("attackAt", attackAt);
    v("player", player);
    v("playerDistance", playerDistance);
    v("knockbackRestTime", knockbackRestTime);
    v("contactedPlayerObject", contactedPlayerObject);
    v("dropWhenDown", dropWhenDown);
    v("tmpTarget", tmpTarget);
    v("targetPos", targetPos);
    v("randomSeed", randomSeed);
    v("spikeCount", spikeCount);
}

// These strings are the names the methods are called by. ScheduleVomit and Knockback pass
// \"Vomit\" and \"Wakeup\" to Invoke, so a name changed here has to change there too.
void Zombie::RegisterMethods(engine::MethodTable<Zombie>& m) {
    m.Add("Vomit", &Zombie::Vomit);
    m.Add("Wakeup", &Zombie::Wakeup);
    m.Add("CanMove", &Zombie::CanMove);
    m.Add("CannotMove", &Zombie::CannotMove);
    m.Add("CanAttack", &Zombie::CanAttack);
    m.Add("CannotAttack", &Zombie::CannotAttack);
    m.Add("CanWeaponKnockBack", &Zombie::CanWeaponKnockBack);
    m.Add("CannotWeaponKnockBack", &Zombie::CannotWeaponKnockBack);
    m.Add("Attack", &Zombie::Attack);
    m.Add("Speak", &Zombie::Speak);
    m.Add("PlayAudio", &Zombie::PlayAudio);
    m.Add("SetRest", &Zombie::SetRest);
    m.Add("SetVomit", &Zombie::SetVomit);
    m.Add("SetAnimatorRandomSeed", &Zombie::SetAnimatorRandomSeed);
    m.Add("DropItem", &Zombie::DropItem);
    m.Add("CannotStandUp", &Zombie::CannotStandUp);
    m.Add("UnTrapped", &Zombie::UnTrapped);
}

namespace {

// Layers of the root object: CanMove puts it on the first, while CannotMove and the player's death
// put it on the second.
constexpr int kLayerMove = 9;
constexpr int kLayerStill = 12;

CampaignGame* Game() {
    return CampaignGame::Instance();
}

// Random pick from a list. The upper bound of the whole-number Range is left out, so size() is
// never used as an index; an empty list gives nullptr.
template <class T>
const T* Pick(const std::vector<const T*>& list) {
    if (list.empty()) return nullptr;
    return list[engine::Random::Range(0, static_cast<int>(list.size()))];
}

float PlanarDistance(engine::Vec3 a, engine::Vec3 b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

void Zombie::OnStarted() {
    // A zombie shot dead in the frame it was deployed, before its first step, has already been
    // counted by its death: it must not join the live list afterwards.
    Body* started = body.get();
    const bool diedAlready = started && started->isDead;
    if (CampaignGame* game = Game(); game && !diedAlready) {
        game->zombies.emplace_back(this);
        listed_ = true;
    }
    randomSeed = engine::Random::Value();
    Body* b = body.get();
    if (b) {
        b->health = health;
        b->speed = speed * engine::Random::Range(1.0f, speedDeviation);
    }
    if (CampaignGame* game = Game()) {
        // Health grows from day 30 and damage from day 60; before that the factor is held at 1.
        // Day 180 gives (180 - 30) / 150 + 1 = 2 for health and (180 - 60) / 200 + 1 = 1.6 for
        // damage. The health goes to the body, and this component's own health field keeps its
        // unscaled value, which Struck reads.
        const float d = static_cast<float>(game->day);
        if (b) b->health *= std::max((d - 30) / 150 + 1, 1.0f);
        damage *= std::max((d - 60) / 200 + 1, 1.0f);
    }
    if (Player* p = player.get(); p && b) {
        CampaignGame* game = p->campaignGame ? p->campaignGame.get() : Game();
        const bool playground = game ? game->isPlayground : false;
        const int day = DO::Campaign().day;
        if (!playground && day >= 20) {
            // Day 20 adds 0.2 to the speed, and day 78 reaches the cap of 6. The bonus is added
            // after the random deviation, so it is not multiplied by it.
            float bonus = std::min(static_cast<float>(day - 18) / 10, 6.0f);
            if (bonus > 0) b->speed += bonus;
        }
    }
    // Taken after the bonus, so the animator and the later halving in CannotStandUp both work from
    // the final speed.
    realSpeed = b ? b->speed : speed;
    // The room it takes on its lane: the wider of its feet and its chest (a dog is long).
    if (engine::Collider* c = col.get())
        if (float w = c->bounds().size().x; w > 0) width_ = w;
    if (engine::GameObject* chestObject = b ? b->chest.get() : nullptr)
        if (auto* c = chestObject->GetComponent<engine::Collider>())
            width_ = std::max(width_, c->bounds().size().x);
    if (engine::Animator* a = animator.get()) {
        a->SetFloat("random", engine::Random::Value());
        a->SetFloat("randomSpeed", engine::Random::Range(0.8f, 1.0f));
        a->SetFloat("speed", realSpeed);
    }
    // Silent at first; OnFixedUpdate sets the volume by the distance to the player.
    if (player && b)
        if (engine::AudioSource* source = b->audioSource.get()) source->volume = 0;
    // Vomit set-up.
    engine::ParticleSystem* ps = b ? b->vomitPs.get() : nullptr;
    if (!ps) return;
    // A zombie that never vomits drops its particle object, and the cleared reference makes
    // SetVomit do nothing.
    if (vomitChance == 0) {
        engine::Destroy(ps->gameObject());
        b->vomitPs = nullptr;
        return;
    }
    // Without this link the Vomit component returns early from both its step and its trigger
    // handler.
    if (auto* vomit = ps->GetComponent<deadlanes::Vomit>()) vomit->body = b;
    if (vomitChance > 0 && player) ScheduleVomit();
}

void Zombie::ScheduleVomit() {
    float a = 10, b = 1 / vomitChance;
    Invoke("Vomit", engine::Random::Range(std::min(a, b), std::max(a, b)));
}

void Zombie::SetAnimatorBool(const char* name, bool value) {
    if (engine::Animator* a = animator.get()) a->SetBool(name, value);
}

void Zombie::SetAnimatorTrigger(const std::string& name) {
    if (engine::Animator* a = animator.get()) a->SetTrigger(name);
}

// Sets the velocity toward the target at the body's speed. A target closer than 1e-5 stops the
// zombie, since dividing by such a length would give no usable direction.
void Zombie::SteerToward(engine::Vec3 target) {
    engine::Rigidbody* r = rb.get();
    Body* b = body.get();
    if (!r || !b) return;
    engine::Vec3 self = gameObject()->position();
    engine::Vec3 d(target.x - self.x, target.y - self.y, target.z - self.z);
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length < 1e-5f) {
        r->SetVelocity(engine::Vec2(0, 0));
        return;
    }
    r->SetVelocity(KeepRoom(engine::Vec2(d.x / length, d.y / length) * b->speed));
}

// Changes just the x part of the velocity, so a zombie held up in a queue can still move across
// the street.
engine::Vec2 Zombie::KeepRoom(engine::Vec2 velocity) const {
    // A crowd keeps to rows along the lanes: on its lane (and the one it steps onto) a walker
    // follows a zombie on its feet ahead of it no faster than that one walks, so a queue forms
    // at the player or a tool; one that finds itself inside the room of the one ahead steps
    // back out of it. One that is down (knocked down, crawling) is stepped over.
    CampaignGame* game = Game();
    if (!game || lane_ < 0 || velocity.x == 0) return velocity;  // no lanes, no rows
    const float self = gameObject()->position().x;
    const float along = velocity.x > 0 ? 1.0f : -1.0f;  // its way along the street
    float speedX = std::fabs(velocity.x);
    // Stays true until the loop reaches this zombie, so at equal x those met earlier in the list
    // count as ahead. Both zombies of a pair see the same order, and one of them yields.
    bool listedBefore = true;
    for (const auto& ref : game->zombies) {
        const Zombie* other = ref.get();
        if (other == this) listedBefore = false;
        if (!other || other == this || !other->isMoveable || !other->isStandable) continue;
        const Body* ob = other->body.get();
        const engine::Rigidbody* orb = other->rb.get();
        if (!ob || ob->isDead || !orb) continue;
        // Lanes are shared when either zombie's current or next lane matches either of the
        // other's, so one that is changing lanes is respected on both.
        if (other->lane_ != lane_ && other->lane_ != heading_ && other->heading_ != lane_ &&
            other->heading_ != heading_)
            continue;
        const float dx = other->gameObject()->position().x - self;
        // Half of each width: 0.6 and 1.4 make a room of 1.0. At a distance of 0.9 this zombie
        // takes the other's pace; under 0.8 it backs off at half its own speed.
        const float room = 0.5f * (width_ + other->width_);
        // Two on one spot: the one listed first goes first.
        const bool ahead = dx * along > 0 || (dx == 0 && listedBefore);
        if (!ahead || std::fabs(dx) >= room) continue;
        if (std::fabs(dx) < 0.8f * room) {
            // The negative sign turns it away from its goal. The loop ends here because backing
            // out overrides any pace taken from the others.
            speedX = -0.5f * std::fabs(velocity.x);
            break;
        }
        // The minimum keeps the slowest pace found so far. One ahead that walks the opposite way
        // counts as 0, so this zombie stands still rather than being dragged backwards.
        speedX = std::min(speedX, std::max(orb->velocity().x * along, 0.0f));
    }
    velocity.x = speedX * along;
    // Level with the player along the street but not yet across it, it closes in across the
    // street only: walking on, it would stand inside the player, out of reach of its gun. Level
    // means what catches the player (its root) is level with the feet: its room on the lane
    // can be longer (a dog's is), and stopping by that it stood short of a player on its own
    // lane for good, never catching.
    if (Player* p = player.get(); p && !tmpTarget.get() && velocity.x * along > 0)
        if (engine::Collider* feet = p->gameObject()->GetComponent<engine::Collider>()) {
            const engine::Bounds at = feet->bounds();
            const engine::Collider* catcher = col.get();
            const float reach = catcher ? catcher->bounds().extents.x : 0.5f * width_;
            // A negative gap means the two spans overlap along x. With centres 0.5 apart, feet
            // reaching 0.2 and the catcher 0.4, the gap is -0.1, so x is set to 0 and only the
            // movement across the street remains.
            const float gap = std::fabs(at.center.x - self) - at.extents.x - reach;
            if (gap < 0 && (at.center.x - self) * along > 0) velocity.x = 0;
        }
    return velocity;
}

// Tells whether a zombie at x would fit on the lane, by the same half-width sum KeepRoom uses.
// Those already heading for the lane count as being on it, which keeps two from stepping into one
// gap. Dead, crawling and halted ones do not block it.
bool Zombie::LaneFree(int lane, float x) const {
    CampaignGame* game = Game();
    if (!game) return true;
    for (const auto& ref : game->zombies) {
        const Zombie* other = ref.get();
        if (!other || other == this || !other->isMoveable || !other->isStandable) continue;
        if (other->lane_ != lane && other->heading_ != lane) continue;
        const Body* ob = other->body.get();
        if (!ob || ob->isDead) continue;
        if (std::fabs(other->gameObject()->position().x - x) < 0.5f * (width_ + other->width_))
            return false;
    }
    return true;
}

// The lane is used as an index unchecked, so it must be a valid one. If the lane's ground object
// is gone, the zombie's own height is returned and it walks on level.
float Zombie::LaneY(int lane) const {
    engine::GameObject* ground = Ground::groundColliders[static_cast<size_t>(lane)].get();
    return ground ? ground->position().y : gameObject()->position().y;
}

void Zombie::KeepToLane() {
    // Its limbs lie on the lane nearest its feet: closing in on the player across the street it
    // may stand between two lanes, and there it belongs to the nearer one, where it falls.
    Body* b = body.get();
    // heading_ falls back to the current lane at every step, so a lane change is decided anew each
    // time and ends by itself once the next lane is no longer free.
    lane_ = heading_ = b ? Ground::NearestLane(gameObject()->position().y) : -1;
    if (lane_ < 0) return;
    const int layer = Ground::groundColliders[static_cast<size_t>(lane_)]->layer();
    // The first live part stands for the whole body, so the layers are set again just when the
    // lane has changed. Limb layers lie groundTotal above the ground layer, the offset Attack
    // takes off again.
    for (auto& ref : b->bodyParts)
        if (BodyPart* part = ref.get()) {
            if (part->gameObject()->layer() != layer + Ground::groundTotal)
                b->SetColliderLayer(layer);
            return;
        }
}

void Zombie::OnFixedUpdate() {
    Body* b = body.get();
    if (!b || b->isDead) return;
    // A dog has no crawling state: once CannotStandUp has cleared isStandable, it dies at its next
    // step.
    if (isDog && !isStandable) {
        b->Die();
        return;
    }
    // Runs before the stun check, so a stunned zombie pushed across the street still belongs to
    // the right lane.
    KeepToLane();
    engine::Rigidbody* r = rb.get();
    const float vx = r ? std::fabs(r->velocity().x) : 0;
    engine::Animator* a = animator.get();
    if (a) a->SetFloat("velocity", vx);
    const float now = engine::Time::time();
    const bool stunned = flummoxUntil > now;
    SetAnimatorBool("isFlummoxing", stunned);
    // A stunned zombie gets no new velocity, and its attack target and contacts are left as they
    // are until the stun ends.
    if (stunned) return;
    engine::GameObject* self = gameObject();
    Player* p = player.get();
    if (p) {
        engine::Vec3 pp = p->gameObject()->position();
        // Kept up to date for Vomit, which reads it to judge the range. The volume falls in a
        // straight line from it: distance 6 gives (15 - 6) / 15 = 0.6, and from 15 on it is
        // silent.
        playerDistance = PlanarDistance(self->position(), pp);
        if (engine::AudioSource* source = b->audioSource.get())
            source->volume = std::clamp((15 - playerDistance) / 15, 0.0f, 1.0f);
        // Gets a crawler going again after a knockdown. It waits until Wakeup has ended the rest
        // and the push has nearly died out, because CanMove lets the steering below overwrite the
        // velocity.
        if (vx < 0.3f && !isStandable && !isResting) CanMove();
    }
    // Touching the player, being trapped or celebrating each switch the steering off, so the
    // velocity set by those states is not overwritten here.
    if (p && isMoveable && !isTouchPlayer && !animalTrap && !celebrating_) {
        engine::Vec3 pos = self->position();
        if (engine::GameObject* lure = tmpTarget.get()) {
            // A lure takes the place of the player as the goal. Within 2 along x and 0.5 in y the
            // zombie counts as there and is not steered any further.
            targetPos = lure->position();
            bool atLure =
                std::fabs(pos.x - targetPos.x) <= 2 && std::fabs(pos.y - targetPos.y) <= 0.5f;
            SetAnimatorBool("isAttract", atLure);
            if (!atLure) SteerToward(targetPos);
        } else {
            // The branches below change only the y of the goal. Within 5 of a player on the same
            // lane none of them applies, and the zombie heads for the player's exact position.
            targetPos = p->gameObject()->position();
            if (lane_ < 0) {
                if (PlanarDistance(pos, targetPos) > 5) targetPos.y = pos.y;
            } else if (PlanarDistance(pos, targetPos) > 5) {
                targetPos.y = LaneY(lane_);  // it keeps to its lane until it is close
            } else if (int to = Ground::NearestLane(targetPos.y); to != lane_) {
                // Close: it crosses the street lane by lane toward the player's, onto a lane
                // only where there is room for it; else it comes on along its own.
                int next = lane_ + (to > lane_ ? 1 : -1);
                if (LaneFree(next, pos.x)) heading_ = next;
                // If the next lane was full, heading_ is still the current lane and the zombie
                // goes on along it.
                targetPos.y = LaneY(heading_);
            }
            SteerToward(targetPos);
            SetAnimatorBool("isAttract", false);
        }
        // Facing changes now and then; setting it every step would mark every limb moved.
        engine::Vec3 scale = self->localScale();
        // A scale of -1 faces toward larger x and 1 toward smaller x; Vomit reads this sign.
        const float facing = targetPos.x > pos.x ? -1.0f : 1.0f;
        if (scale.x != facing) {
            scale.x = facing;
            self->SetLocalScale(scale);
        }
    }
    // Waits for a zombie that is touching the player when the player is dead. celebrating_ then
    // keeps the steering off even after the layer change has ended the contact.
    if (isTouchPlayer && p && p->isDead) {
        SetAnimatorBool("isPlayerDead", true);
        self->SetLayer(kLayerStill);
        // On its new layer it no longer meets the player, and the contact ends: walking on to
        // the player's place would plant it on the body, its animated limbs tossing it about.
        if (!celebrating_ && r) r->SetVelocity(engine::Vec2(0, 0));
        celebrating_ = true;
    }
    // When the target is gone, the first contact that still exists takes its place, and dead
    // references met before it are dropped.
    if (!attackTarget.get()) {
        for (auto it = contactedPlayerObject.begin(); it != contactedPlayerObject.end();) {
            if (!it->get()) {
                it = contactedPlayerObject.erase(it);
                continue;
            }
            attackTarget = it->get();
            break;
        }
    }
    if (!attackTarget.get() && isAttackable) CannotAttack();
    // Leaving contact does not clear the target in CheckReleasePlayer; it is cleared here once no
    // contact is left.
    if (contactedPlayerObject.empty()) {
        CannotAttack();
        attackTarget = nullptr;
    }
}

// Reacts to a shot on a limb: it may raise the arms, may choose a knockdown animation, and in
// either case pushes the zombie through Knockback. Limbs with a knockbackChance of 0 and hits
// during the short pause after the last knockdown are ignored.
void Zombie::Struck(BodyPart* bodyPart, Weapon* weapon, engine::Vec3 direction,
                    engine::Vec2 contactPoint) {
    if (!weapon || !bodyPart || bodyPart->knockbackChance == 0) return;
    if (knockbackRestTime > engine::Time::time()) return;
    const float p = weapon->stoppingPower;
    const float s = bodyPart->damageShare;
    const std::string& limb = bodyPart->gameObject()->name();
    if (isMoveable) {
        if (limb == "HeadRb" && engine::Random::Value() > 0.3f) SetAnimatorTrigger("protectHead");
        if (limb == "ChestRb" && engine::Random::Value() > 0.5f) SetAnimatorTrigger("protectChest");
    }
    std::string animation;
    // The roll runs from 0 to 2, so a sum of 1 succeeds about half the time. Stopping power 140,
    // damage share 0.3 and chance 0.5 give 0.2 + 0.3 + 0.5 = 1; a sum above 2 always succeeds.
    if (isWeaponKnockbackable && !animalTrap &&
        engine::Random::Range(0.0f, 2.0f) < p / 700 + s + bodyPart->knockbackChance) {
        // Heavy zombies stagger but are not thrown down. This is the unscaled health field, so the
        // day's bonus does not move a zombie over the limit.
        if (health > 500) {
            animation = "knockback";
        } else if (limb == "CalfRb") {
            // A calf hit with a damage share above 0.1 cripples it for good; a weaker one still
            // makes it fall, but it can stand up again.
            if (s > 0.1f) CannotStandUp();
            animation = "fallDownFront";
        } else if (limb == "ChestRb") {
            static const char* kChest[] = {"kneelDown", "knockback", "fallDownBack"};
            animation = kChest[engine::Random::Range(0, 3)];
        } else if (limb == "HeadRb") {
            static const char* kHead[] = {"kneelDown", "fallDownBack"};
            animation = kHead[engine::Random::Range(0, 2)];
        } else {
            animation = "kneelDown";
        }
        SetAnimatorTrigger(animation);
    }
    float power = p;
    // Without a knockdown, a zombie walking toward smaller x is pushed harder the faster it comes:
    // power 100 at a speed of 0.4 becomes 100 * 0.4 * 5 = 200. A knockdown takes 1.5 times the
    // plain power instead.
    if (animation.empty())
        if (engine::Rigidbody* r = rb.get(); r && r->velocity().x < 0)
            power *= std::fabs(r->velocity().x) * 0.5f * 10;
    Knockback(animation.empty() ? power : power * 1.5f, animation);
}

// The division is in whole numbers, which makes this a step: day 7 gives 1, day 10 gives 1 and day
// 11 gives 0. The day check also keeps 0 from being divided by.
float Zombie::RestTimeScale(bool isPlayground, int day) {
    if (isPlayground) return 1;
    if (day <= 0) return 0;
    return static_cast<float>(std::min(10 / day, 1));
}

// Pushes the zombie toward larger x for a positive power. With an animation name it also halts it,
// starts a rest and plays a hurt sound; an empty name means the push alone.
void Zombie::Knockback(float power, const std::string& animation) {
    if (!player) return;
    if (!animation.empty()) {
        // For the next 0.3 Struck ignores hits, so rapid fire does not restart the animation with
        // each bullet.
        knockbackRestTime = engine::Time::time() + 0.3f;
        SetAnimatorTrigger(animation);
        isResting = true;
        SetAnimatorBool("isResting", true);
        float rest = engine::Random::Value() * 10;
        CampaignGame* game = Game();
        if (game && !game->isPlayground) rest *= RestTimeScale(false, game->day);
        // Wakeup ends the rest but does not restore movement; that takes a call to CanMove.
        Invoke("Wakeup", rest);
        CannotMove();
        if (Body* b = body.get()) Speak(Pick(b->hurtAudios));
        // A plain stagger leaves it on its feet with its items; the other animations make it drop
        // them.
        if (animation != "knockback") DropItem();
    }
    if (engine::Rigidbody* r = rb.get()) {
        // Cleared first, so the walking speed does not eat into the push.
        r->SetVelocity(engine::Vec2(0, 0));
        r->AddForce(engine::Vec2(power, 0));
    }
}

void Zombie::CannotStandUp() {
    if (!isStandable) return;
    DropItem();
    // A trapped zombie is let go first, so its body is dynamic again and it can crawl away.
    UnTrapped();
    float v = std::min(realSpeed * 0.5f, 0.5f);
    if (Body* b = body.get()) b->speed = v;
    realSpeed = v;
    SetAnimatorTrigger("fallDownFront");
    isStandable = false;
    SetAnimatorBool("isStandable", false);
}

void Zombie::Wakeup() {
    Body* b = body.get();
    if (b && b->isDead) return;
    isResting = false;
    SetAnimatorBool("isResting", false);
}

void Zombie::CanMove() {
    gameObject()->SetLayer(kLayerMove);
    isMoveable = true;
    SetAnimatorBool("isMoveable", true);
}

void Zombie::CannotMove() {
    gameObject()->SetLayer(kLayerStill);
    isMoveable = false;
    SetAnimatorBool("isMoveable", false);
}

void Zombie::CanAttack() {
    isAttackable = true;
    SetAnimatorBool("isAttackable", true);
}

void Zombie::CannotAttack() {
    isAttackable = false;
    SetAnimatorBool("isAttackable", false);
}

void Zombie::CanWeaponKnockBack() {
    isWeaponKnockbackable = true;
    SetAnimatorBool("isWeaponKnockbackable", true);
}

void Zombie::CannotWeaponKnockBack() {
    isWeaponKnockbackable = false;
    SetAnimatorBool("isWeaponKnockbackable", false);
}

void Zombie::OnCollisionEnter(const engine::Collision& collision) {
    // When the event names a collider, it has to be the root's own: a limb brushing against the
    // player is not a catch.
    if (collision.otherCollider && collision.otherCollider != col.get()) return;
    CheckCatchPlayer(collision.gameObject);
}

void Zombie::OnCollisionExit(const engine::Collision& collision) {
    if (collision.otherCollider && collision.otherCollider != col.get()) return;
    CheckReleasePlayer(collision.gameObject);
}

void Zombie::OnTriggerEnter(engine::Collider* other) {
    if (other) CheckCatchPlayer(other->gameObject());
}

void Zombie::OnTriggerExit(engine::Collider* other) {
    if (other) CheckReleasePlayer(other->gameObject());
}

// Handles both collision and trigger events. Objects tagged Player may be the player or a tool,
// and only the player sets isTouchPlayer and raises the contact count.
void Zombie::CheckCatchPlayer(engine::GameObject* other) {
    if (!other || !other->CompareTag("Player")) return;
    // Listed before the tool check, so CheckReleasePlayer finds an entry to remove for an unplaced
    // tool as well. Each catch adds one entry and each release removes one.
    contactedPlayerObject.emplace_back(other);
    if (Tool* tool = other->GetComponent<Tool>(); tool && !tool->placed) return;
    attackTarget = other;
    CanAttack();
    if (Player* p = other->GetComponent<Player>()) {
        Wakeup();
        // It stops where it caught the player, instead of sliding on into the player's place
        // (a push away from the player goes on).
        if (engine::Rigidbody* r = rb.get())
            if (r->velocity().x * (other->position().x - gameObject()->position().x) > 0)
                r->SetVelocity(engine::Vec2(0, 0));
        isTouchPlayer = true;
        p->zombieContactCount += 1;
        SetAnimatorBool("isTouchPlayer", true);
    }
}

void Zombie::CheckReleasePlayer(engine::GameObject* other) {
    if (!other || !other->CompareTag("Player")) return;
    for (auto it = contactedPlayerObject.begin(); it != contactedPlayerObject.end(); ++it)
        if (it->get() == other) {
            contactedPlayerObject.erase(it);
            break;
        }
    if (Player* p = other->GetComponent<Player>()) {
        isTouchPlayer = false;
        p->zombieContactCount -= 1;
        SetAnimatorBool("isTouchPlayer", false);
    }
}

// One blow at the current target. The player is hurt, may bleed and may strike back; a tool is
// hurt only while placed.
void Zombie::Attack() {
    engine::GameObject* target = attackTarget.get();
    if (attackAt > engine::Time::time() || !target || !isAttackable) return;
    // The pause starts before the kind of target is known, so a blow at a tool costs the same time
    // as a bite.
    attackAt = engine::Time::time() + attackSleep;
    Body* b = body.get();
    Player* p = target->GetComponent<Player>();
    if (!p) {
        if (Tool* tool = target->GetComponent<Tool>(); tool && tool->placed) tool->Hurt(damage);
        return;
    }
    if (b) Speak(Pick(b->bitAudios));
    p->Hurt(damage);
    PlayerBody* rig = p->body.get();
    if (!b) return;
    engine::GameObject* mouthObject = b->mouth.get();
    // Armour is read after Hurt, so the spray depends on what is left once this bite has landed.
    if (rig && rig->armor <= 0 && mouthObject)
        if (engine::GameObject* spray = b->bitEffect.get()) {
            engine::GameObject* copy =
                engine::Instantiate(spray, mouthObject->position(), mouthObject->rotation());
            engine::GameObject* chestObject = b->chest.get();
            // Undoes the limb offset to find the ground layer of the zombie's lane, so the blood
            // collides with that lane alone.
            int ground = chestObject ? chestObject->layer() - Ground::groundTotal : -1;
            if (ground >= 0 && ground < 32)
                for (auto* ps : copy->GetComponentsInChildren<engine::ParticleSystem>(true))
                    ps->collision.collidesWith = static_cast<int>(1u << ground);
            engine::Destroy(copy, 3);
        }
    if (rig && rig->backlashDamage > 0 && rig->backlashChance >= engine::Random::Value()) {
        engine::GameObject* chestObject = b->gameObject()->Find("ChestRb");
        BodyPart* chestPart = chestObject ? chestObject->GetComponent<BodyPart>() : nullptr;
        if (chestPart) {
            engine::Vec3 from = rig->gameObject()->position();
            engine::Vec3 to = chestObject->position();
            engine::Vec2 dir(to.x - from.x, to.y - from.y);
            float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
            // A zero-length direction is left as it is, which avoids a division by zero and gives
            // no push.
            if (length > 1e-6f) dir = dir / length;
            chestPart->Struck(rig->backlashDamage, engine::Vec2(to.x, to.y),
                              dir * static_cast<float>(engine::Random::Range(100, 500)));
        }
    }
}

void Zombie::Speak(const engine::AudioClip* audio) {
    Body* b = body.get();
    if (b && !b->isDead) b->Speak(audio);
}

// Plays the clip straight on the audio source, where Speak hands it to the body; neither makes a
// sound for a dead zombie.
void Zombie::PlayAudio(const engine::AudioClip* audio) {
    Body* b = body.get();
    if (!b || b->isDead || !audio) return;
    if (engine::AudioSource* source = b->audioSource.get()) source->PlayOneShot(audio);
}

// Starts the vomit animation when the player is within 8, then schedules the next try even if the
// player was too far away. The early return for a dead, crawling or right-facing zombie schedules
// nothing.
void Zombie::Vomit() {
    Body* b = body.get();
    if (!b || b->isDead || !isStandable || gameObject()->localScale().x < 0) return;
    if (playerDistance < 8) {
        SetAnimatorTrigger("vomit");
        engine::ParticleSystem* ps = b->vomitPs.get();
        Player* p = player.get();
        PlayerBody* rig = p ? p->body.get() : nullptr;
        if (ps && rig)
            for (auto& ref : rig->colliders)
                if (engine::Collider* c = ref.get(); c && c->gameObject()->name() == "ChestRb") {
                    // Slot 0 is pointed at the player's chest, so particles entering it are the
                    // ones the Vomit component counts.
                    ps->SetTriggerCollider(0, c);
                    break;
                }
    }
    if (vomitChance > 0) ScheduleVomit();
}

// The particles start here and not in Vomit, which sets just the animator trigger.
void Zombie::SetVomit() {
    Body* b = body.get();
    if (!b || b->isDead) return;
    if (engine::ParticleSystem* ps = b->vomitPs.get()) ps->Play();
}

void Zombie::SetAnimatorRandomSeed() {
    if (engine::Animator* a = animator.get()) a->SetFloat("random", engine::Random::Value());
}

void Zombie::DropItem() {
    for (auto& ref : dropWhenDown) {
        engine::GameObject* item = ref.get();
        if (!item) continue;
        // Detached from the zombie, so the item is not destroyed along with it 15 after death.
        item->SetParent(nullptr, true);
        if (auto* sr = item->GetComponent<engine::SpriteRenderer>()) sr->sortingOrder = -1;
        if (auto* r = item->GetComponent<engine::Rigidbody>()) {
            r->SetBodyType(engine::BodyType::Dynamic);
            r->AddForce(engine::Vec2(50 * engine::Random::Range(0.5f, 1.0f), 0));
            r->AddTorque(200 * engine::Random::Range(0.5f, 1.0f));
            // After 3 the collider and rigidbody go and the item lies still as a mere sprite until
            // it is removed at 20.
            if (auto* c = item->GetComponent<engine::Collider>()) engine::Destroy(c, 3);
            engine::Destroy(r, 3);
            engine::Destroy(item, 20);
        }
        if (auto* part = item->GetComponent<BodyPart>()) engine::Destroy(part);
    }
}

// Called from both Die and OnDestroyed; listed_ makes the second call do nothing, as it does for a
// zombie that never joined. Erasing keeps the order of the rest, which KeepRoom uses to settle
// ties.
void Zombie::Unlist() {
    if (!listed_) return;
    listed_ = false;
    CampaignGame* game = Game();
    if (!game) return;
    auto& list = game->zombies;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == this) {
            list.erase(it);
            break;
        }
}

// Each call counts a kill and pays the money, so it must run once per death. Leaving the list
// comes first, so the others stop queuing behind the body at once.
void Zombie::Die() {
    Unlist();
    DropItem();
    engine::GameObject* self = gameObject();
    if (auto* c = col.get()) engine::Destroy(c);
    if (auto* r = rb.get()) engine::Destroy(r);
    if (auto* a = animator.get()) engine::Destroy(a);
    engine::Destroy(self, 15);
    CampaignGame::zombieKillCount += 1;
    CampaignGame::Income(money);
}

// Covers a zombie removed without dying, which would otherwise stay in the live list.
void Zombie::OnDestroyed() {
    Unlist();
}

// Holds the zombie in place: the kinematic body is not moved by pushes, and the animalTrap
// reference switches off steering and knockdown animations.
void Zombie::Trapped(engine::GameObject* trap) {
    animalTrap = trap;
    if (engine::Rigidbody* r = rb.get()) {
        r->SetVelocity(engine::Vec2(0, 0));
        r->SetBodyType(engine::BodyType::Kinematic);
    }
    // The root's collider is held as a trigger; let go, it is what it was made as again (a
    // zombie's root is a trigger: catching the player works through it).
    if (engine::Collider* c = col.get()) {
        colWasTrigger_ = c->isTrigger;
        c->isTrigger = true;
    }
    SetAnimatorBool("isTrapped", true);
}

void Zombie::UnTrapped() {
    // Without a trap there is no saved trigger state, and going on would write a stale
    // colWasTrigger_ into the collider.
    if (!animalTrap) return;
    // The trap's link back is cleared only if it still points to this zombie, so another one it
    // may hold stays held.
    if (AnimalTrap* trap = animalTrap->GetComponent<AnimalTrap>())
        if (trap->trappedZombie.get() == this) trap->trappedZombie = nullptr;
    animalTrap = nullptr;
    if (engine::Rigidbody* r = rb.get()) {
        r->SetBodyType(engine::BodyType::Dynamic);
        r->SetVelocity(engine::Vec2(0, 0));
    }
    if (engine::Collider* c = col.get()) c->isTrigger = colWasTrigger_;
    SetAnimatorBool("isTrapped", false);
}

}  // namespace deadlanes
