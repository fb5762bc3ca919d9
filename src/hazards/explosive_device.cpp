/*
 * Counts the zombie roots inside a sensing trigger and turns a positive count into one delayed
 * explosion. The trigger callbacks only keep the count; the physics step switches sensing on and
 * decides when to arm, and actived keeps the sequence from starting twice.
 */
#include "hazards/explosive_device.h"

#include "bodies/zombie.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "tools/tool.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(ExplosiveDevice, void)

void ExplosiveDevice::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("trigger", trigger);
    v("tool", tool);
    v("explosion", explosion);
    v("contactCount", contactCount);
    v("delay", delay, Between(0, 600));
    v("actived", actived);
    v("triggerObject", triggerObject);
}

void ExplosiveDevice::RegisterMethods(MethodTable<ExplosiveDevice>& m) {
    // Invoke looks the method up by this text, so it must match the one passed when arming.
    m.Add("Explosion", &ExplosiveDevice::Explosion);
}

void ExplosiveDevice::OnStarted() {
    if (!tool) tool = gameObject()->GetComponent<Tool>();
    if (Collider* t = trigger.get()) t->SetEnabled(false);
}

namespace {
// A zombie's root sets a device off; a hen, tagged like one so that blasts find it, does not.
bool SetsOff(Collider* other) {
    return other && other->gameObject()->tag() == "Zombie" &&
           other->gameObject()->GetComponent<Zombie>();
}
}  // namespace

void ExplosiveDevice::OnTriggerEnter(Collider* other) {
    if (SetsOff(other)) ++contactCount;
}

void ExplosiveDevice::OnTriggerExit(Collider* other) {
    if (SetsOff(other)) --contactCount;
}

void ExplosiveDevice::OnFixedUpdate() {
    Tool* t = tool.get();
    Collider* sense = trigger.get();
    if (t && t->placed && sense && !sense->enabled()) sense->SetEnabled(true);
    // Testing the count here, not on entry, lets a zombie already inside arm the device once
    // onPlace clears.
    if (contactCount > 0 && t && !t->onPlace && !actived) {
        actived = true;
        if (sense) sense->SetEnabled(false);
        if (GameObject* light = triggerObject.get()) light->SetActive(true);
        Invoke("Explosion", delay);
    }
}

void ExplosiveDevice::Explosion() {
    if (GameObject* blast = explosion.get()) {
        // The blast outlives the device: it leaves the tool before the tool is removed.
        blast->SetParent(nullptr, true);
        // Activation sets off the blast: the child's Explosion calls Active from its OnCreated.
        blast->SetActive(true);
    }
    // The tool dies even when there was no explosion object to release.
    if (Tool* t = tool.get()) t->Die();
}

}  // namespace deadlanes
