#pragma once
// The builder's gear: whatever melee weapon the player carries with it takes placed tools back
// off the street, with the suit's recycler settings (a rate above the wrench's). The settings sit
// on a recycler of the suit's own, which stays off: a melee weapon without a recycler gets a copy
// of it, one that has its own recycler keeps that but takes the suit's rate.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace deadlanes {

class MeleeWeapon;
class PlayerBody;
class ToolRecycler;

class BuilderSuit : public engine::Component {
    DL_COMPONENT(BuilderSuit)
  public:
    engine::Ref<ToolRecycler> toolRecyclerTemplate;
    engine::Ref<MeleeWeapon> meleeWeapon;  // the one found

    void Fields(engine::FieldVisitor& v) override;
    void OnCreated() override;
    void OnStarted() override;

    // The rig's melee weapon: on its holder, or already in hand (a player who carries no
    // firearm takes it in hand as soon as he is dressed).
    static MeleeWeapon* FindMeleeWeapon(const PlayerBody& rig);
    // Gives `melee` a recycler with the settings of `settings`, or the rate of it to the one it
    // has.
    static ToolRecycler* Equip(MeleeWeapon& melee, const ToolRecycler& settings);
};

}  // namespace deadlanes
