/*
 * Lets the player's melee weapon recycle tools once the suit starts. OnCreated switches off the
 * template recycler, which serves only as a source of settings; OnStarted finds the body rig below
 * the suit's object, looks up its melee weapon and passes both to Equip. Without a rig, a melee
 * weapon or a template, nothing is equipped. The search runs once, at start.
 */
#include "weapons/builder_suit.h"

#include "engine/core/game_object.h"
#include "player/player_body.h"
#include "tools/tool_recycler.h"
#include "weapons/melee_weapon.h"

using namespace engine;

namespace deadlanes {

DL_REGISTER_COMPONENT(BuilderSuit, void)

namespace {

MeleeWeapon* MeleeBelow(const Ref<GameObject>& place) {
    GameObject* o = place.get();
    return o ? o->GetComponentInChildren<MeleeWeapon>(true) : nullptr;
}

}  // namespace

void BuilderSuit::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("toolRecyclerTemplate", toolRecyclerTemplate);
    v("meleeWeapon", meleeWeapon);
}

void BuilderSuit::OnCreated() {
    if (ToolRecycler* settings = toolRecyclerTemplate.get()) settings->SetEnabled(false);
}

MeleeWeapon* BuilderSuit::FindMeleeWeapon(const PlayerBody& rig) {
    // The holder takes precedence: the pivot is searched only when nothing hangs there.
    if (MeleeWeapon* hung = MeleeBelow(rig.meleeWeaponHolder)) return hung;
    return MeleeBelow(rig.meleeWeaponPivot);
}

ToolRecycler* BuilderSuit::Equip(MeleeWeapon& melee, const ToolRecycler& settings) {
    GameObject* object = melee.gameObject();
    // Calling Equip again on the same weapon adds no second recycler; it finds the first and only
    // sets the rate.
    if (ToolRecycler* own = object->GetComponent<ToolRecycler>()) {
        own->recycleRate = settings.recycleRate;
        return own;
    }
    ToolRecycler* added = object->AddComponent<ToolRecycler>();
    // Settings are copied one by one, so a new recycler setting needs its own line here to reach
    // the weapon.
    added->recycleRate = settings.recycleRate;
    added->toolLayer = settings.toolLayer;
    added->flashColor = settings.flashColor;
    added->flashDuration = settings.flashDuration;
    added->buttonUi = settings.buttonUi;
    added->recycleFailSound = settings.recycleFailSound;
    added->recycleSound = settings.recycleSound;
    // Enabled on being added, before it had a button to float over the tools: enabled again now
    // that it has one, so it makes it.
    added->SetEnabled(false);
    added->SetEnabled(true);
    return added;
}

void BuilderSuit::OnStarted() {
    PlayerBody* rig = gameObject()->GetComponentInChildren<PlayerBody>(true);
    const ToolRecycler* settings = toolRecyclerTemplate.get();
    meleeWeapon = rig ? FindMeleeWeapon(*rig) : nullptr;
    if (MeleeWeapon* melee = meleeWeapon.get(); melee && settings) Equip(*melee, *settings);
}

}  // namespace deadlanes
