/*
 * Turns hits on one limb into damage, gore and movement of the body that owns it. A weapon hit
 * goes through the owning Body first, then the limb bleeds and may burst or come off; a raw hit
 * takes the health away directly. In both, Die has to run before the steps that test isDead, and a
 * body already dead ignores further hits. The blood overlay and the tearing test both read
 * damageShare, which is refreshed from damageCount at the start of a hit. Kicks come in through
 * the trigger callback and end in a death or a knockback.
 */
#include "bodies/body_part.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bodies/body.h"
#include "bodies/body_part_fire.h"
#include "bodies/wounds.h"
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
#include "engine/render/particle_bursts.h"
#include "engine/render/particle_system.h"
#include "engine/render/sorting_group.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "hazards/ground.h"
#include "player/player.h"
#include "weapons/bullet_fire.h"
#include "weapons/weapon.h"

namespace deadlanes {

DL_REGISTER_COMPONENT(BodyPart, void)

void BodyPart::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("body", body);
    v("damageRatio", damageRatio, engine::Between(0, 100));
    v("bloodSprites", bloodSprites);
    v("hitAudios", hitAudios);
    v("rb", rb);
    v("hj", hj);
    v("col", col);
    v("bloodSpriteRenderer", bloodSpriteRenderer);
    v("dieForceAdded", dieForceAdded);
    v("hitCount", hitCount);
    v("damageCount", damageCount);
    v("damageShare", damageShare);
    v("resistance", resistance, engine::Between(0, 100000));
    v("breakAfterDamageShare", breakAfterDamageShare, engine::Between(0, 1000));
    v("childBodyParts", childBodyParts);
    v("brokenChance", brokenChance, engine::Between(0, 1));
    v("knockbackChance", knockbackChance, engine::Between(0, 2));
    v("struckEffect", struckEffect);
    v("isFireproof", isFireproof);
    v("onFire", onFire);
}

namespace {

// The match is exact, so a limb that OnStarted renamed, such as "CalfRbBroken", no longer counts
// as "CalfRb" in the checks below.
bool NameIs(const engine::GameObject* o, const char* name) {
    return o->name() == name;
}

// Every particle system in an effect copy (its root and below) lands on one ground layer only.
void CollideWithLayer(engine::GameObject* effect, int layer, const char* onlyNamed = nullptr) {
    // GroundLayer can give a number outside the 32 bits of the mask. Shifting by it would be
    // undefined, so the systems then keep the collision mask they came with.
    if (layer < 0 || layer > 31) return;
    for (auto* ps : effect->GetComponentsInChildren<engine::ParticleSystem>(true)) {
        if (onlyNamed && ps->gameObject()->name() != onlyNamed) continue;
        ps->collision.collidesWith = static_cast<int>(1u << layer);
    }
}

}  // namespace

void BodyPart::OnCreated() {
    engine::GameObject* self = gameObject();
    rb = self->GetComponent<engine::Rigidbody>();
    hj = self->GetComponent<engine::HingeJoint>();
    col = self->GetComponent<engine::Collider>();
    for (engine::GameObject* child : self->children())
        if (child->name() == "Blood") {
            bloodSpriteRenderer = child->GetComponent<engine::SpriteRenderer>();
            break;
        }
    Body* owner = body.get();
    Zombie* zombie = owner ? owner->zombie.get() : nullptr;
    // About three limbs in ten start out bloodied: the limb counts a tenth of the zombie's health
    // as damage already taken, while the body's own health stays untouched. With five overlays the
    // share of 0.1 gives 0.1 * 5 * 2 = 1, the second sprite.
    if (zombie && engine::Random::Value() > 0.7f) {
        damageCount = 0.1f * zombie->health;
        damageShare = 0.1f;
        UpdateBloodSpriteRenderer();
    }
}

// Lets a limb hang loose from the start, together with the limbs listed directly under it. A
// brokenChance of 0 never passes the test, since the random value is not below 0.
void BodyPart::OnStarted() {
    if (!(brokenChance > engine::Random::Value())) return;
    auto dangle = [](BodyPart* part) {
        engine::GameObject* o = part->gameObject();
        // The new name takes the limb away from the animation, which finds its targets by name, so
        // that the dynamic rigidbody can swing freely. Rebind at the end makes the animator look
        // its targets up again, so it has to come after all the renaming.
        o->SetName(o->name() + "Broken");
        if (engine::Rigidbody* r = part->rb.get()) r->SetBodyType(engine::BodyType::Dynamic);
    };
    dangle(this);
    for (auto& ref : childBodyParts)
        if (BodyPart* child = ref.get()) dangle(child);
    Body* owner = body.get();
    Zombie* zombie = owner ? owner->zombie.get() : nullptr;
    if (zombie)
        if (engine::Animator* animator = zombie->animator.get()) animator->Rebind();
}

void BodyPart::Struck(Weapon* weapon, engine::Vec2 direction, engine::Vec2 contactPoint) {
    Body* owner = body.get();
    if (!owner || owner->isDead || !weapon) return;
    // The share is worked out before the body handles the hit, so the overlay and the tearing test
    // further down judge the limb by its earlier damage.
    hitCount += 1;
    Zombie* zombie = owner->zombie.get();
    if (zombie) damageShare = damageCount / zombie->health;
    owner->Struck(this, weapon, engine::Vec3(direction.x, direction.y, 0), contactPoint);
    // A hit without a contact point (a flame, a burner) only deals its damage and its knockback,
    // without sound or blood; one that leaves the body no health kills it all the same (it would
    // walk and bite on at negative health until something else hit it).
    if (contactPoint.x * contactPoint.x + contactPoint.y * contactPoint.y < 1e-10f) {
        if (owner->health <= 0) owner->Die();
        return;
    }
    if (BulletFire* fire = weapon->bulletFire.get(); fire && !fire->laser && !fire->ps) {
        if (!hitAudios.empty())
            if (engine::AudioSource* source = owner->audioSource.get())
                source->PlayOneShot(
                    hitAudios[engine::Random::Range(0, static_cast<int>(hitAudios.size()))], 2);
    }
    if (owner->health <= 0) owner->Die();
    // Only the killing hit can get here with a dead body, because the entry check turns later ones
    // away. A head then bursts on one of two equally likely draws, provided the stopping power is
    // above 50.
    if (owner->isDead && NameIs(gameObject(), "HeadRb") && weapon->stoppingPower > 50 &&
        engine::Random::Range(0, 2) == 1)
        Explode(contactPoint);
    if (owner->isDead && !dieForceAdded)
        if (engine::Rigidbody* r = rb.get()) {
            // The killing shot throws the limb it struck, once: a stopping power of 40 pushes with
            // 120 along the shot. Die has to come first, as a limb that is still kinematic would
            // not react to a force.
            r->AddForce(direction * weapon->stoppingPower * 3);
            dieForceAdded = true;
        }
    Bleed(contactPoint);
    // With the default threshold of 1 the limb must already have taken more than the zombie's
    // whole health: a damageCount of 120 against a health of 100 gives 1.2 and tears it off.
    if (zombie && damageShare > breakAfterDamageShare && zombie->isMoveable)
        Break(direction * weapon->stoppingPower * 2);
}

void BodyPart::Struck(float damage, engine::Vec2 contactPoint, engine::Vec2 force) {
    Body* owner = body.get();
    if (!owner || owner->isDead) return;
    hitCount += 1;
    // As in the weapon form, the share trails by one hit. With a health of 100 and a damageCount
    // of 30, a hit of 20 sets the share to 0.3 and the count to 50; the next hit sets 0.5.
    if (Zombie* zombie = owner->zombie.get()) damageShare = damageCount / zombie->health;
    damageCount += damage;
    owner->health -= damage;
    if (owner->health <= 0) owner->Die();
    if (owner->isDead && !dieForceAdded)
        if (engine::Rigidbody* r = rb.get()) {
            r->AddForce(force);
            dieForceAdded = true;
        }
}

void BodyPart::UpdateBloodSpriteRenderer() {
    engine::SpriteRenderer* sr = bloodSpriteRenderer.get();
    if (!sr || bloodSprites.empty()) return;
    const int n = static_cast<int>(bloodSprites.size());
    if (sr->sprite == bloodSprites.back()) return;  // overlays only ever get heavier
    // The factor of 2 brings the heaviest overlay by the time the limb has taken half the zombie's
    // health. With four sprites a share of 0.3 gives 2.4, so sprite 2, and a share of 0.5 gives 4,
    // held to the last index, 3.
    float index = std::min(damageShare * static_cast<float>(n) * 2, static_cast<float>(n - 1));
    sr->sprite = bloodSprites[static_cast<size_t>(std::max(0.0f, std::floor(index)))];
}

void BodyPart::Bleed(engine::Vec2 pos) {
    // Without a template the limb neither sprays nor darkens, because the overlay is updated only
    // after the burst.
    engine::GameObject* effect = struckEffect.get();
    if (!effect) return;
    // Bursts of one lane share their copies: a shotgun blast into a crowd sprays from every
    // limb it hits without making a particle system for each of them.
    const int layer = GroundLayer();
    engine::ParticleBursts::Play(effect, engine::Vec3(pos.x, pos.y, 0), layer,
                                 [layer](engine::GameObject* copy) {
                                     CollideWithLayer(copy, layer, "BulletHitBodyBlooding");
                                 });
    UpdateBloodSpriteRenderer();
}

void BodyPart::Explode(engine::Vec2 pos) {
    Body* owner = body.get();
    if (owner)
        if (engine::GameObject* gore = owner->bodyExplosionPs.get())
            CollideWithLayer(engine::Instantiate(gore, engine::Vec3(pos.x, pos.y, 0), 0),
                             GroundLayer());
    // The short delay keeps the limb's object alive for the rest of the hit: Struck still pushes
    // its rigidbody and bleeds from it after this returns.
    engine::Destroy(gameObject(), 0.01f);
    LeaveStump(gameObject());
    if (NameIs(gameObject(), "CalfRb"))
        if (Zombie* zombie = owner ? owner->zombie.get() : nullptr) zombie->CannotStandUp();
}

// Tears the limb off by replacing it with a free copy and destroying the original. The original
// has to last until the end, since the stump, the scale and the hinge angles are all read from it.
void BodyPart::Break(engine::Vec2 force) {
    Body* owner = body.get();
    Zombie* zombie = owner ? owner->zombie.get() : nullptr;
    if (NameIs(gameObject(), "CalfRb") && zombie) zombie->CannotStandUp();
    if (engine::HingeJoint* joint = hj.get()) engine::Destroy(joint);
    Staticlize();
    engine::GameObject* self = gameObject();
    if (auto* group = self->GetComponent<engine::SortingGroup>()) group->sortingOrder = 0;
    engine::GameObject* copy = engine::Instantiate(self, self->position(), 0);
    // The copy is made at the limb's world position without its parent, so it needs the limb's
    // whole world scale as its own local scale.
    copy->SetLocalScale(self->lossyScale());
    LeaveStump(self);
    CapTornEnd(copy);
    // The copy flies free: the joint it copied would tie it back to the body it left.
    engine::World& world = self->world();
    for (auto* joint : copy->GetComponents<engine::HingeJoint>())
        world.DestroyComponentImmediate(joint);
    // The limbs below it (a forearm, a calf) flop on their hinges like a dead body's. A copied
    // hinge counts its angle from the pose it is made in, so its limits move by the angle the
    // limb was bent to when it came off. The copy's tree walks in the same order as the limb's.
    auto limbs = self->GetComponentsInChildren<engine::Rigidbody>(true);
    auto copies = copy->GetComponentsInChildren<engine::Rigidbody>(true);
    for (size_t i = 0; i < copies.size(); ++i) {
        // The torn limb itself is in the list too, but it is skipped here: it has no hinge left
        // and gets its push and spin further down.
        if (copies[i]->gameObject() == copy) continue;
        copies[i]->SetBodyType(engine::BodyType::Dynamic);
        auto* joint = copies[i]->GetComponent<engine::HingeJoint>();
        auto* bent = i < limbs.size() ? limbs[i]->GetComponent<engine::HingeJoint>() : nullptr;
        if (joint && bent) {
            // For example, a hinge limited to 0 to 120 and bent to 50 when torn off gets limits of
            // -50 to 70, which allow the same poses as before.
            joint->lowerAngle -= bent->jointAngle();
            joint->upperAngle -= bent->jointAngle();
        }
    }
    if (auto* copyRb = copy->GetComponent<engine::Rigidbody>()) {
        copyRb->SetBodyType(engine::BodyType::Dynamic);
        copyRb->AddForce(force);
        copyRb->AddTorque(10);
    }
    // It falls through the crowd still walking on its lane and lands on the ground or a corpse.
    for (auto* r : copies) r->SetMeetsAnimated(false);
    engine::Destroy(copy, 5);
    engine::Destroy(self);
}

// Ends the limb's life as a target at once by removing this component, while its joint, rigidbody
// and collider stay another five seconds so that it can fall and come to rest.
void BodyPart::Staticlize() {
    engine::GameObject* self = gameObject();
    if (engine::HingeJoint* joint = hj.get()) engine::Destroy(joint, 5);
    if (engine::Rigidbody* r = rb.get()) engine::Destroy(r, 5);
    if (engine::Collider* c = col.get()) engine::Destroy(c, 5);
    engine::Destroy(this);
    self->SetTag("Ground");
}

int BodyPart::GroundLayer() const {
    return gameObject()->layer() - Ground::groundTotal;
}

void BodyPart::OnTriggerEnter(engine::Collider* other) {
    if (other && other->gameObject()->name() == "KickCollider") Kicked();
}

void BodyPart::Kicked() {
    engine::GameObject* self = gameObject();
    Body* owner = body.get();
    if (!owner) return;
    if (NameIs(self, "ChickenBody")) {
        if (Body* own = self->GetComponent<Body>()) own->Die();
        // A chicken dies of any kick, without using up one of the player's kicks.
        return;
    }
    const bool kickable = NameIs(self, "ChestRb") || NameIs(self, "HeadRb") ||
                          NameIs(self, "LeftThighRb") || NameIs(self, "RightThighRb");
    Zombie* zombie = owner->zombie.get();
    if (!kickable || !zombie || owner->isDead) return;
    // A zombie still in its knockback rest is left alone before the count goes up. The height test
    // comes after the count, so a kick that fails it is still used up.
    if (zombie->knockbackRestTime > engine::Time::time()) return;
    Player* player = zombie->player.get();
    if (!player) player = Player::Instance();
    if (!player) return;
    player->kickCount += 1;
    if (player->kickCount > player->kickTotal) return;
    if (std::fabs(zombie->gameObject()->position().y - player->gameObject()->position().y) > 0.5f)
        return;
    if (zombie->animalTrap) zombie->UnTrapped();
    player->PuchAudio();
    const float strength = player->strength;
    // A zombie that cannot stand dies of any kick, and a standing one dies of a kick to the head
    // when its health is below 30 times the strength. At strength 5 a health of 140 gives 28 and
    // kills, while 160 gives 32 and does not.
    if (!zombie->isStandable || (NameIs(self, "HeadRb") && owner->health / strength < 30)) {
        engine::GameObject* chestObject = owner->chest.get();
        owner->Die();
        if (engine::Rigidbody* r = rb.get()) {
            r->AddForce(engine::Vec2(30 * strength + 10, 5));
            r->AddTorque(-5);
        }
        if (chestObject)
            if (auto* chestRb = chestObject->GetComponent<engine::Rigidbody>())
                chestRb->AddForce(engine::Vec2(100 * strength, 0));
        // Without its hinge the kicked limb flies off on its own instead of dragging on the body.
        if (engine::HingeJoint* joint = hj.get()) engine::Destroy(joint);
        return;
    }
    std::string animation;
    // The chance serves only as a switch here: at 0 the zombie is pushed back with an empty
    // animation name. From 500 health up it just staggers; below that a strength above 6 always
    // throws it down, and a lower positive one does so on half the draws.
    if (knockbackChance > 0) {
        std::string first = "knockback", second = "knockback";
        if (owner->health < 500) {
            if (strength > 6) {
                first = second = "fallDownBack";
            } else if (strength > 0) {
                first = "fallDownBack";
            }
        }
        animation = engine::Random::Range(0, 2) == 0 ? first : second;
    }
    zombie->Knockback(strength * 200 + 1000, animation);
}

}  // namespace deadlanes
