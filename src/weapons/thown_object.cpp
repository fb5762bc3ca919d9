/*
 * Gives a thrown body its one-time effect: the first collision or trigger contact starts a delay,
 * after which a copy of the contact object appears where the body is. Both contact callbacks meet
 * in FirstContact, which calls Active by its registered name.
 */
#include "weapons/thown_object.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(ThownObject, void)

void ThownObject::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("col", col);
    v("rigidBody", rigidBody);
    v("objectForContact", objectForContact);
    v("delay", delay, Between(0, 600));
    v("activated", activated);
    v("thownForce", thownForce, Between(0, 100000));
    v("destroyTime", destroyTime);
    v("destoryAfter", destoryAfter, Between(0, 3600));
    v("pickupable", pickupable);
}

void ThownObject::RegisterMethods(MethodTable<ThownObject>& m) {
    m.Add("Active", &ThownObject::Active);
}

void ThownObject::OnCreated() {
    if (!rigidBody) rigidBody = gameObject()->GetComponent<Rigidbody>();
    if (!col) col = gameObject()->GetComponent<Collider>();
    // A lifetime of 0 sets no timer here.
    if (destoryAfter > 0) gameObject()->world().Destroy(gameObject(), destoryAfter);
}

void ThownObject::OnCollisionEnter(const Collision&) {
    FirstContact();
}
void ThownObject::OnTriggerEnter(Collider*) {
    FirstContact();
}

void ThownObject::FirstContact() {
    // The flag goes up before the delayed call is queued, so a body that bounces during the delay
    // queues one release.
    if (activated) return;
    activated = true;
    Invoke("Active", delay);
}

void ThownObject::Active() {
    // Without a contact object this return also skips the Destroy below, which leaves removal to
    // the timer from OnCreated.
    GameObject* contact = objectForContact.get();
    if (!contact) return;
    World& world = gameObject()->world();
    GameObject* copy = world.Instantiate(contact, gameObject()->position(), 0);
    copy->SetActive(true);
    world.Destroy(gameObject(), destroyTime);
}

}  // namespace deadlanes
