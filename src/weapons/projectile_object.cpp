/*
 * Replaces itself with its contact object at the first trigger touch on a collider that is tagged
 * "Body" and carries a BodyPart.
 */
#include "weapons/projectile_object.h"

#include "bodies/body.h"
#include "bodies/body_part.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(ProjectileObject, void)

void ProjectileObject::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("objectForContact", objectForContact);
    v("isActived", isActived);
    v("lifeTime", lifeTime, Between(0, 3600));
}

void ProjectileObject::OnCreated() {
    // A lifeTime of 0 schedules no removal.
    if (lifeTime > 0) gameObject()->world().Destroy(gameObject(), lifeTime);
}

void ProjectileObject::OnTriggerEnter(Collider* other) {
    if (isActived || !other) return;
    GameObject* object = other->gameObject();
    if (object->tag() != "Body") return;
    BodyPart* part = object->GetComponent<BodyPart>();
    if (!part) return;
    // Set before anything is spawned, so a second limb touched before the projectile is gone
    // cannot release another contact object.
    isActived = true;
    World& world = gameObject()->world();
    // The struck body's root: the zombie object at the top of the limb tree.
    GameObject* root = object->root();
    if (GameObject* contact = objectForContact.get()) {
        Vec3 r = root->position();
        Vec2 right = root->right();
        // One unit against the root's right: a root at x = 10 with right (1, 0) puts the object at
        // 9, and with right (-1, 0) at 11.
        world.Instantiate(contact, Vec3(r.x - right.x, r.y - right.y, 0), 0)->SetActive(true);
    }
    world.Destroy(gameObject());
}

}  // namespace deadlanes
