/*
 * Picks the companion that a seed calls for, checks whether the shop or the prepare screen has it,
 * and counts what the drone and the penny do in a day. An empty name means no preference, and both
 * checks then answer no. DroneWatch finds the two in the scene early on, then compares each frame
 * with the one before, so its figures depend on Step running once a frame.
 */
#include "bot/bot_drone.h"

#include "campaign/campaign_prepare.h"
#include "campaign/campaign_shop.h"
#include "data/do.h"
#include "data/item.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "tools/drone.h"
#include "weapons/penny.h"
#include "weapons/weapon.h"

namespace deadlanes {

std::string BotCompanionForSeed(int seed) {
    if (seed < 0) return "";
    if (seed % 8 == 5) return "Drone";
    if (seed % 8 == 6) return "Penny";
    if (seed % 8 == 7) return "Chicken";  // its golden eggs pay for the gold retry
    return "";
}

// The first row with the wanted name decides. At a balance of 300 a cost of 500 gives true, while
// a cost of 300 gives false, as it can be paid.
bool SavesForCompanion(const CampaignShop& shop, const std::string& wanted) {
    if (wanted.empty()) return false;
    for (const CampaignShop::Row& r : shop.rows())
        if (r.item.get() && r.item->CatalogueName() == wanted)
            return !r.outOfStock && !r.moneyLocked && r.cost > DO::Campaign().balance;
    return false;
}

std::string OwnedCompanion(const CampaignPrepare& prepare, const std::string& wanted) {
    if (wanted.empty()) return "";
    for (auto& ref : prepare.rows())
        if (ref.get() && ref->name() == wanted) return wanted;
    return "";
}

void DroneFigures::WriteTo(nlohmann::ordered_json& day) const {
    if (!drone && !penny) return;
    nlohmann::ordered_json o;
    if (drone)
        o["drone"] = {{"shots", droneShots}, {"leaves", droneLeaves}, {"returns", droneReturns}};
    if (penny) o["penny"] = {{"shots", pennyShots}};
    day["companionFire"] = o;
}

namespace {
template <class T>
T* InScene(engine::World& world) {
    for (T* c : world.FindObjectsOfType<T>())
        if (!c->gameObject()->IsTemplate()) return c;
    return nullptr;
}
}  // namespace

void DroneWatch::Step(engine::World& world) {
    // The scene is searched only in frames 1 to 30, and for each companion only until it is found;
    // one that enters later is not counted.
    const bool looking = ++frames_ <= 30;
    if (looking && !figures_.drone)
        if (Drone* d = InScene<Drone>(world)) {
            drone_ = d;
            figures_.drone = true;
            droneAmmo_ = d->weapon.get() ? d->weapon->ammo : 0;
        }
    if (looking && !figures_.penny)
        if (Penny* p = InScene<Penny>(world)) {
            penny_ = p;
            figures_.penny = true;
            pennyAmmo_ = p->weapon.get() ? p->weapon->ammo : 0;
        }
    if (Drone* d = drone_.get()) {
        if (Weapon* w = d->weapon.get()) {
            // Each round takes one off the count; the refill on return puts it back up.
            if (w->ammo < droneAmmo_) figures_.droneShots += droneAmmo_ - w->ammo;
            // Stored after a rise too: after a refill from 0 to 30, the next drop to 29 counts as
            // one shot.
            droneAmmo_ = w->ammo;
        }
        // Only a change of isLeave counts, so a trip lasting many frames is one leave and one
        // return.
        if (d->isLeave && !droneAway_) ++figures_.droneLeaves;
        if (!d->isLeave && droneAway_) ++figures_.droneReturns;
        droneAway_ = d->isLeave;
    }
    if (Penny* p = penny_.get())
        if (Weapon* w = p->weapon.get()) {
            if (w->ammo < pennyAmmo_) figures_.pennyShots += pennyAmmo_ - w->ammo;
            pennyAmmo_ = w->ammo;
        }
}

}  // namespace deadlanes
