#include "hazards/explosion.h"

#include <cmath>
#include <vector>

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "bodies/zombie.h"
#include "engine/core/component_class.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "tools/swap_pool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(Explosion, void)

void Explosion::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("killzone", killzone);
    v("effect", effect);
    v("shake", shake);
    v("holeTemplate", holeTemplate);
    v("damage", damage, Between(0, 100000));
    v("forceY", forceY, Between(-1000000, 1000000));
    v("force", force, Between(0, 1000000));
    v("randomForceY", randomForceY);
}

void Explosion::RegisterMethods(MethodTable<Explosion>& m) {
    m.Add("Active", &Explosion::Active);
    m.Add("RemoveKillzone", &Explosion::RemoveKillzone);
}

// A copy made active, or an inactive child switched on: both are the blast going off.
void Explosion::OnCreated() {
    Active();
}

void Explosion::Active() {
    if (active_) return;
    active_ = true;
    GameObject* self = gameObject();
    World& world = self->world();
    world.Destroy(self, 6);
    Vec3 at = self->position();
    if (GameObject* fx = effect.get()) {
        GameObject* copy = world.Instantiate(fx, at, 0);
        copy->SetActive(true);
        world.Destroy(copy, 5);
    }
    if (Collider* zone = killzone.get()) zone->SetEnabled(true);
    CameraShake::Shake(shake);
    // Craters stay, but an endless playground caps them: past the quota the oldest one moves here.
    if (GameObject* hole = holeTemplate.get())
        if (GameObject* crater = SwapPool::Add(hole, at)) crater->SetActive(true);
    Invoke("RemoveKillzone", 0.2f);
}

void Explosion::RemoveKillzone() {
    if (Collider* zone = killzone.get()) gameObject()->world().Destroy(zone);
    killzone = nullptr;
}

namespace {

// Chickens come with the animals; they are known by their component's class name so that a
// blast needs nothing of theirs but their Body.
Component* FindChicken(GameObject* object) {
    for (Component* c : object->components())
        if (c->GetClass().name == "Chicken") return c;
    return nullptr;
}

}  // namespace

void Explosion::OnTriggerEnter(Collider* other) {
    Collider* zone = killzone.get();
    if (!zone || !zone->enabled() || !other) return;
    GameObject* object = other->gameObject();
    if (object->tag() != "Zombie") return;
    if (Zombie* zombie = object->GetComponent<Zombie>()) {
        HitZombie(zombie);
    } else if (FindChicken(object)) {
        Body* body = object->GetComponentInChildren<Body>();
        if (body && !body->isDead) body->Die();
    }
}

void Explosion::HitZombie(Zombie* zombie) {
    Body* body = zombie->body.get();
    if (!body) body = zombie->gameObject()->GetComponentInChildren<Body>();
    if (!body || body->isDead) return;
    Vec3 at = gameObject()->position();
    Vec3 root = zombie->gameObject()->position();
    // The limbs as the blast finds them: a dying body lets go of its limb components, and a
    // limb torn off earlier is already gone (it ends the walk below).
    std::vector<BodyPart*> limbs;
    for (auto& ref : body->bodyParts) limbs.push_back(ref.get());
    body->health -= damage;
    if (body->health <= 0) {
        body->Die();
        float h = forceY;
        if (randomForceY.x * randomForceY.x + randomForceY.y * randomForceY.y >= 1e-10f)
            h = Random::Range(randomForceY.x, randomForceY.y);
        Vec3 d(root.x - at.x, root.y + h - at.y, root.z - at.z);
        float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        Vec2 dir = len < 1e-5f ? Vec2(0, 0) : Vec2(d.x / len, d.y / len);
        for (BodyPart* part : limbs) {
            if (!part) break;  // a limb torn off before the blast ends the walk
            if (part->gameObject()->name() == "ChestRb")
                if (Rigidbody* rb = part->rb.get()) rb->AddForce(dir * force, ForceMode::Force);
            part->damageShare = Random::Range(0.2f, 1.0f);
            Vec3 p = part->gameObject()->position();
            part->Bleed(Vec2(p.x, p.y));
        }
        return;
    }
    for (BodyPart* part : limbs) {
        if (!part) continue;
        part->damageShare = Random::Range(0.1f, 0.5f);
        Vec3 p = part->gameObject()->position();
        part->Bleed(Vec2(p.x, p.y));
    }
    std::string animation = KnockdownAnimation(*zombie);
    zombie->Knockback(force * 2, animation);
}

std::string Explosion::KnockdownAnimation(const Zombie& zombie) {
    if (gameObject()->position().x > zombie.gameObject()->position().x) {
        // A zombie on the player's side of the blast falls toward it; the push, which always
        // goes toward +x, is spent for the rest of this blast.
        force = 0;
        return "fallDownFront";
    }
    return damage < 0.7f * zombie.health ? "knockback" : "fallDownBack";
}

}  // namespace deadlanes
